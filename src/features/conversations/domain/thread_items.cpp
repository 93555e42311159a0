/*
 * Works out how a thread's messages are grouped for display and which user message began the
 * current run. Results are indexes into the message list, so they fit just the list they were
 * computed from.
 */
#include "features/conversations/domain/thread_items.h"

namespace vemba {

QList<ThreadItem> groupSteps(const MessageList& messages, const QList<int>& shown) {
  QList<ThreadItem> items;
  ThreadItem run{true, {}};
  for (int i : shown) {
    if (messages.at(i).role == MessageRole::activity) {
      run.messages.append(i);
      continue;
    }
    // Any other message closes the open run; the exchange leaves an empty one behind for later
    // steps.
    if (!run.messages.isEmpty()) items.append(std::exchange(run, ThreadItem{true, {}}));
    items.append(ThreadItem{false, {i}});
  }
  if (!run.messages.isEmpty()) items.append(std::move(run));
  return items;
}

bool answersCard(const MessageList& messages, int index) {
  const Message& said = messages.at(index);
  for (int i = index - 1; i >= 0; --i) {
    const Message& m = messages.at(i);
    if (m.role == MessageRole::user) return false;
    // Messages that are not question cards are stepped over, so steps or replies in between do not
    // break the link.
    if (!m.card || m.card->kind != CardKind::question) continue;
    if (said.isLocal()) return m.card->status == CardStatus::pending;
    return m.card->status == CardStatus::answered && m.card->answer.value_or(QString()).trimmed() == said.text.trimmed();
  }
  return false;
}

int runRequestIndex(const MessageList& messages) {
  for (int i = messages.size() - 1; i >= 0; --i)
    if (messages.at(i).role == MessageRole::user && !answersCard(messages, i)) return i;
  return -1;
}

QList<ActivityLine> activityLinesOf(const MessageList& messages, const ThreadItem& item) {
  QList<ActivityLine> lines;
  lines.reserve(item.messages.size());
  for (int i : item.messages) lines.append({messages.at(i).text, messages.at(i).title});
  return lines;
}

}  // namespace vemba
