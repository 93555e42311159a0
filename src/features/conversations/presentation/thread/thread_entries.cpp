/*
 * Turns a thread's messages and a few facts about its run into the rows of the list, and answers
 * the small questions the screen asks about cards, titles and hints. shownOf picks the message
 * indexes first; threadEntries and thinkingFor then take that selection. Everything here is a pure
 * function of its arguments, and indexes refer to the full message list, never to positions in the
 * selection.
 */
#include "features/conversations/presentation/thread/thread_entries.h"

#include "features/conversations/domain/thread_items.h"

namespace vemba {

QList<int> shownOf(const MessageList& messages, ThreadLayout layout) {
  QList<int> shown;
  shown.reserve(messages.size());
  for (int i = 0; i < messages.size(); ++i) {
    // The gaps stay in the numbering: user, activity, assistant gives 0 and 2 in the group layout.
    if (layout == ThreadLayout::group && messages.at(i).role == MessageRole::activity) continue;
    shown.append(i);
  }
  return shown;
}

QList<ThreadEntry> threadEntries(const MessageList& messages, const QList<int>& shown, ThreadLayout layout,
                                 const ThreadEntryFacts& facts) {
  using Kind = ThreadEntry::Kind;
  QList<ThreadEntry> entries;
  // Room for the three rows that stand for no message: load-older, live-task and thinking, each
  // added at most once.
  entries.reserve(shown.size() + 3);
  if (facts.hasMore) entries.append({Kind::loadOlder, QStringLiteral("load-older"), -1, {}, false});
  const bool live = layout == ThreadLayout::chat && facts.liveCard;
  const QString runId =
      facts.runRequest >= 0 && facts.runRequest < messages.size() ? messages.at(facts.runRequest).id : QString();
  const QList<ThreadItem> items = groupSteps(messages, shown);
  // The item of the run request, and the last run of steps.
  int runAt = -1;
  // Both positions must be known before the second loop: whether a run of steps is the newest
  // shows only once the items after it have been seen. With request, steps, answer, steps, runAt
  // is 0 and lastSteps is 3, so only the last run is marked. With steps, request, runAt is 1 and
  // lastSteps is 0: those steps came before the request, and no run is marked. Without a known
  // request runAt stays -1 and the last run is marked.
  int lastSteps = -1;
  for (int k = 0; k < items.size(); ++k) {
    if (items.at(k).steps) lastSteps = k;
    else if (!runId.isEmpty() && messages.at(items.at(k).messages.first()).id == runId) runAt = k;
  }
  // -1 when there is no live card or its request is not among the items; the check after the loop
  // tells the two apart.
  const int liveAfter = live ? runAt : -1;
  for (int k = 0; k < items.size(); ++k) {
    const ThreadItem& item = items.at(k);
    const int first = item.messages.first();
    if (item.steps)
      entries.append({Kind::steps, messages.at(first).id, first, item.messages, k == lastSteps && runAt < k});
    else
      entries.append({Kind::message, messages.at(first).id, first, {}, false});
    if (k == liveAfter) entries.append({Kind::liveTask, QStringLiteral("live-task"), -1, {}, false});
  }
  // The request is unknown or not shown, so the card goes below all messages instead of being
  // dropped.
  if (live && liveAfter < 0) entries.append({Kind::liveTask, QStringLiteral("live-task"), -1, {}, false});
  // One row serves both facts, so an unfinished call brings it up even when the assistant is not
  // thinking.
  if (facts.thinking || facts.liveCall) entries.append({Kind::thinking, QStringLiteral("thinking"), -1, {}, false});
  return entries;
}

bool thinkingFor(ThreadLayout layout, const std::optional<Conversation>& conversation, const MessageList& messages,
                 const QList<int>& shown, bool streaming) {
  if (layout == ThreadLayout::group || streaming || !conversation) return false;
  if (conversation->status == ConversationStatus::idle) return false;
  if (conversation->status == ConversationStatus::waiting) {
    // A pending question among the shown messages turns the row off. Waiting for anything else
    // falls through and keeps it on.
    for (int i : shown) {
      const auto& card = messages.at(i).card;
      if (card && card->kind == CardKind::question && card->status == CardStatus::pending) return false;
    }
  }
  return true;
}

QList<int> pendingCards(const MessageList& messages) {
  QList<int> out;
  for (int i = 0; i < messages.size(); ++i) {
    const Message& m = messages.at(i);
    if (m.role == MessageRole::card && m.card && m.card->status == CardStatus::pending) out.append(i);
  }
  return out;
}

// The search ends at the newest human-check card, whatever its status: one pending at index 2 and
// a settled one at 5 give none.
std::optional<QString> pendingCheck(const MessageList& messages) {
  for (int i = messages.size() - 1; i >= 0; --i) {
    const auto& card = messages.at(i).card;
    if (!card || card->kind != CardKind::humanCheck) continue;
    if (card->status == CardStatus::pending) return messages.at(i).id;
    return std::nullopt;
  }
  return std::nullopt;
}

bool emailWaiting(const MessageList& messages) {
  for (const Message& m : messages)
    if (m.card && m.card->email && m.card->status == CardStatus::pending) return true;
  return false;
}

QString threadTitle(const std::optional<Conversation>& conversation) {
  if (!conversation) return QString();
  const QString title = conversation->title.trimmed();
  // Trimming only decides whether the title is blank; a title with text comes back with its
  // spaces.
  return title.isEmpty() ? QStringLiteral("New chat") : conversation->title;
}

// The order of the checks is the priority: editing beats a waiting email, and both beat the
// layout. A known group conversation with a blank title reads "Talk inside New chat…".
QString composerHint(bool editing, bool email, ThreadLayout layout, const std::optional<Conversation>& conversation) {
  if (editing) return QStringLiteral("What should I change?");
  if (email) return QStringLiteral("Suggest a change to the email");
  if (layout == ThreadLayout::group) {
    const QString name = conversation ? threadTitle(conversation) : QStringLiteral("this intent");
    return QStringLiteral("Talk inside ") + name + QStringLiteral("…");
  }
  return QStringLiteral("Continue this conversation…");
}

bool isActive(const std::optional<Conversation>& conversation) {
  return conversation && conversation->status != ConversationStatus::idle;
}

}  // namespace vemba
