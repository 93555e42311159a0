#pragma once

#include <QString>

#include <optional>

#include "features/conversations/domain/conversation.h"

namespace vemba {

// How conversations read on the conversation and intent lists.

// The emoji of a category word ("travel", " Work "); "💬" for none or a word not in the table.
QString categoryEmoji(const std::optional<QString>& category);
// The conversation's own emoji, else its category's.
QString displayEmoji(const Conversation& conversation);
// Working, or waiting on the user (needsYou above 0).
bool isActive(const Conversation& conversation);
// "3 needs you"; else, while working, the activity or "Vemba is on it…"; else the last message.
QString intentStatusLine(const Conversation& conversation);

// The tile's second line: the activity while working (when there is one), else the last message.
QString conversationTileLine(const Conversation& conversation);
// The tile's status chip: "Your turn", "Working", "Routine", or nothing for an idle chat.
std::optional<QString> conversationChip(const Conversation& conversation);

// The intents search: a query (trimmed, any case) found in the title ("New chat" when blank), the
// last message or the category. A blank query finds everything.
bool matchesIntentSearch(const Conversation& conversation, const QString& query);

}  // namespace vemba
