/*
 * Derives home's live facts from lists, passing a missing list on as none so that it stays
 * distinct from an empty one.
 */
#include "features/home/domain/home_live.h"

namespace vemba {

std::optional<Conversation> runningChatOf(const std::optional<QList<Conversation>>& conversations) {
  if (!conversations) return std::nullopt;
  const Conversation* newest = nullptr;
  for (const Conversation& c : *conversations) {
    if (c.kind != ConversationKind::chat || c.status == ConversationStatus::idle) continue;
    // The comparison is strict, so of two chats with equal times the earlier in the list stays.
    if (!newest || c.updatedAt > newest->updatedAt) newest = &c;
  }
  if (!newest) return std::nullopt;
  return *newest;
}

std::optional<int> activeRoutines(const std::optional<QList<Routine>>& routines) {
  if (!routines) return std::nullopt;
  int n = 0;
  for (const Routine& r : *routines) n += r.enabled ? 1 : 0;
  return n;
}

}  // namespace vemba
