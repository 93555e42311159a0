#pragma once

#include <QString>

#include <optional>

#include "features/conversations/domain/message.h"
#include "features/conversations/domain/message_card.h"
#include "features/conversations/domain/message_list.h"

namespace vemba {

// What a sign-in question in the chat asks for.
enum class SignInAsk { phone, password, code };

// The ask of a pending question card of a browser task, or none when it is no sign-in question (a
// delivery number, another person's number, a payment secret).
std::optional<SignInAsk> signInAskOf(const MessageCard& card);
// The newest message with a task card, when that card asks a sign-in question; older ones never count.
std::optional<Message> pendingSignIn(const MessageList& messages);
// Whether the newest task card is a pending question that is not a sign-in question.
bool pendingOtherQuestion(const MessageList& messages);
bool taskAskedInChat(const MessageList& messages, const QString& taskId);

}  // namespace vemba
