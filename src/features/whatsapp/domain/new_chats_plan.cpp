/*
 * Works out which followed chats give way when new ones are chosen, each tab against its own cap.
 * planNewChats() takes the drops from makeRoom() and derives the keys to send, the counts and the
 * list to show from them. swapIn() changes a set of drops after a tap, and its result is meant to
 * come back as `letGo`. The order of `followed` matters throughout: the last entry is the most
 * recent.
 */
#include "features/whatsapp/domain/new_chats_plan.h"

#include <algorithm>

namespace vemba {

namespace {

int chosenOfKind(const QList<WaChat>& newChats, const QSet<QString>& chosen, WaChatKind kind) {
  int count = 0;
  for (const WaChat& chat : newChats)
    if (chat.kind == kind && chosen.contains(chat.chatKey)) ++count;
  return count;
}

int ofKind(const QList<WaChat>& chats, WaChatKind kind) {
  return int(std::count_if(chats.begin(), chats.end(), [kind](const WaChat& c) { return c.kind == kind; }));
}

}  // namespace

QSet<QString> makeRoom(const WaCaps& caps, const QList<WaChat>& newChats, const QList<WaChat>& followed,
                       const QSet<QString>& letGo, const QSet<QString>& chosen) {
  QSet<QString> drop;
  for (WaTab tab : WaTabs::all) {
    const WaChatKind kind = WaTabs::kind(tab);
    const int adds = chosenOfKind(newChats, chosen, kind);
    // With a cap of 5, 4 followed groups and 3 chosen ones, 4 + 3 - 5 = 2 must go. With 7 followed
    // and 1 chosen the excess is 3, but the clamp keeps it at 1, the number added.
    const int n = std::clamp(ofKind(followed, kind) + adds - caps.of(tab), 0, adds);
    if (n == 0) continue;
    // The droppable ones, most recently followed first.
    QList<const WaChat*> latestFirst;
    for (auto it = followed.crbegin(); it != followed.crend(); ++it)
      if (it->kind == kind && !it->cook) latestFirst.append(&*it);
    QList<const WaChat*> order;
    // Let-go choices come first, at most n of them, so a stale larger set cannot drop too many;
    // the second pass fills up with the latest others.
    for (const WaChat* chat : latestFirst)
      if (letGo.contains(chat->chatKey) && order.size() < n) order.append(chat);
    for (const WaChat* chat : latestFirst)
      if (!order.contains(chat)) order.append(chat);
    // Cook chats are not in `order`, so it can hold fewer than n.
    for (qsizetype i = 0; i < std::min<qsizetype>(n, order.size()); ++i) drop.insert(order[i]->chatKey);
  }
  return drop;
}

NewChatsPlan planNewChats(const WaCaps& caps, const QList<WaChat>& newChats, const QList<WaChat>& followed,
                          const QSet<QString>& letGo, const QSet<QString>& chosen) {
  NewChatsPlan plan;
  plan.drop = makeRoom(caps, newChats, followed, letGo, chosen);
  for (const WaChat& chat : followed)
    if (!plan.drop.contains(chat.chatKey)) plan.toSend.append(chat.chatKey);
  for (const WaChat& chat : newChats)
    if (chosen.contains(chat.chatKey)) plan.toSend.append(chat.chatKey);
  bool full[2] = {false, false};
  for (WaTab tab : WaTabs::all) {
    const WaChatKind kind = WaTabs::kind(tab);
    const int adds = chosenOfKind(newChats, chosen, kind);
    const int held = ofKind(followed, kind);
    int dropped = 0;
    for (const WaChat& chat : followed)
      if (chat.kind == kind && plan.drop.contains(chat.chatKey)) ++dropped;
    plan.adds[int(tab)] = adds;
    // In the example of 3 chosen, 4 held and 2 dropped this gives 5, exactly the cap.
    plan.counts[int(tab)] = adds + held - dropped;
    // True in the same cases in which makeRoom() finds n above 0. A tab already over its cap but
    // without additions does not count as full.
    full[int(tab)] = adds > 0 && caps.of(tab) < adds + held;
  }
  for (auto it = followed.crbegin(); it != followed.crend(); ++it)
    if (!it->cook && full[int(WaTabs::of(it->kind))]) plan.toMakeRoom.append(*it);
  return plan;
}

QSet<QString> swapIn(const WaChat& tapped, const QSet<QString>& drop, const QList<WaChat>& followed) {
  QSet<QString> next = drop;
  // Runs from the earliest followed. With A, B, C, D followed and C and D dropped, a tap on B
  // keeps C and drops B and D, so the number of drops stays the same.
  for (const WaChat& chat : followed) {
    if (chat.kind == tapped.kind && next.contains(chat.chatKey)) {
      next.remove(chat.chatKey);
      break;
    }
  }
  next.insert(tapped.chatKey);
  return next;
}

}  // namespace vemba
