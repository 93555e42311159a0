#pragma once

#include <QList>

#include <optional>

#include "features/conversations/domain/conversation.h"
#include "features/settings/domain/routine.h"

namespace vemba {

// The chat whose live task home shows: the most recently updated chat that is not idle.
std::optional<Conversation> runningChatOf(const std::optional<QList<Conversation>>& conversations);
// How many routines run; none while the list has no value.
std::optional<int> activeRoutines(const std::optional<QList<Routine>>& routines);

}  // namespace vemba
