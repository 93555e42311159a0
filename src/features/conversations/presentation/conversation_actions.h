#pragma once

#include <QPoint>

#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

#include "features/conversations/domain/conversation.h"

class QWidget;

namespace vemba {

enum class ConversationAction { rename, remove };

// The actions menu of a conversation: its title, "Rename" and "Delete". Opens at `at` (global), else
// under the pointer. Completes with the choice, or nothing when the menu closed without one.
// The menu is named "conversation-actions", its items "conversation-rename" and "conversation-delete".
QCoro::Task<std::optional<ConversationAction>> chooseConversationAction(QWidget* context, Conversation conversation,
                                                                        std::optional<QPoint> at = std::nullopt);

// Opens the actions menu and carries out the choice: a rename through a prompt (a blank or cancelled
// title changes nothing), a delete only after the user confirmed it, then `onDeleted`. Failures show
// as an error toast while `context` lives. Completes when all is done.
QCoro::Task<> showConversationActions(QWidget* context, Conversation conversation, std::function<void()> onDeleted = {},
                                      std::optional<QPoint> at = std::nullopt);

}  // namespace vemba
