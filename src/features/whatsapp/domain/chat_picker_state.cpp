/*
 * The rules for changing the picked list. Both free functions leave their input alone and return a
 * new list, or none when nothing changes, so a caller can skip an update.
 */
#include "features/whatsapp/domain/chat_picker_state.h"

#include <algorithm>

namespace vemba {

namespace {

bool holds(const QList<WaChat>& chats, const QString& key) {
  return std::any_of(chats.begin(), chats.end(), [&key](const WaChat& c) { return c.chatKey == key; });
}

}  // namespace

bool ChatPickerState::isPicked(const QString& chatKey) const { return holds(picked, chatKey); }

int ChatPickerState::pickedIn(WaTab tab) const {
  const WaChatKind kind = WaTabs::kind(tab);
  return int(std::count_if(picked.begin(), picked.end(), [kind](const WaChat& c) { return c.kind == kind; }));
}

std::optional<QList<WaChat>> mergeFollowed(const QList<WaChat>& picked, const QList<WaChat>& chats,
                                           const QSet<QString>& touched) {
  std::optional<QList<WaChat>> merged;
  for (const WaChat& chat : chats) {
    // A chat the user has unpicked is in `touched`, so a page that arrives later does not pick it
    // again.
    if (!chat.selected || touched.contains(chat.chatKey)) continue;
    // Looks in the grown list once there is one, so a chat that occurs twice in `chats` is added
    // once.
    const QList<WaChat>& now = merged ? *merged : picked;
    if (holds(now, chat.chatKey)) continue;
    if (!merged) merged = picked;
    merged->append(chat);
  }
  return merged;
}

std::optional<QList<WaChat>> toggledPick(const ChatPickerState& state, const WaChat& chat) {
  QList<WaChat> next = state.picked;
  const auto at = std::find_if(next.begin(), next.end(), [&chat](const WaChat& c) { return c.chatKey == chat.chatKey; });
  if (at != next.end()) {
    next.erase(at);
    return next;
  }
  // Tested after the unpick branch, so unpicking works at the cap. With 5 of 5 groups picked, a
  // sixth gives none.
  if (state.atCap(WaTabs::of(chat.kind))) return std::nullopt;
  next.append(chat);
  return next;
}

}  // namespace vemba
