/*
 * Folds fetched pages and live events into message and conversation lists, returning new lists.
 * Events enter through applyEvent, which filters by conversation and sends streamed pieces to
 * appendDelta and whole records to upsert. Fetched pages go through merge. Because pages and
 * events can arrive out of step, a longer streamed text is kept over a shorter prefix of it from a
 * page or a created event.
 */
#include "features/conversations/domain/thread_reducer.h"

#include <QSet>

#include <algorithm>

#include "core/async/clock.h"
#include "core/utils/json_helpers.h"

namespace vemba::ThreadReducer {

namespace {

bool byTime(const Message& a, const Message& b) { return a.createdAt < b.createdAt; }

// The current copy streamed further than the stored one.
bool streamedFurther(const QString& current, const QString& incoming) {
  // With "Hello" held and "Hel" incoming this is true. Equal texts, or an incoming text that
  // differs within its length, give false, and the incoming copy wins.
  return incoming.size() < current.size() && current.startsWith(incoming);
}

}  // namespace

MessageList merge(const MessageList& current, const MessageList& fetched) {
  std::vector<Message> merged;
  merged.reserve(static_cast<size_t>(fetched.size()));
  QSet<QString> ids;
  QSet<QString> clientIds;
  ids.reserve(fetched.size());
  for (const Message& f : fetched) {
    const int at = current.lastIndexOf(f.id);
    if (at >= 0 && streamedFurther(current.at(at).text, f.text)) {
      // Just the text is carried over; the other fields come from the fetched copy.
      Message kept = f;
      kept.text = current.at(at).text;
      merged.push_back(std::move(kept));
    } else {
      merged.push_back(f);
    }
    ids.insert(f.id);
    if (f.clientId) clientIds.insert(*f.clientId);
  }
  std::vector<Message> kept;
  kept.reserve(static_cast<size_t>(current.size()));
  for (const Message& c : current) {
    if (ids.contains(c.id)) continue;
    // An optimistic message has another id than its confirmed copy, so the id check above misses
    // it and the client id has to match. Without this the message would show twice.
    if (c.isLocal() && c.clientId && clientIds.contains(*c.clientId)) continue;
    kept.push_back(c);
  }
  std::vector<Message> out;
  out.reserve(merged.size() + kept.size());
  // Both runs are normally in time order already; then a stable merge (ties to the fetched run) is
  // the stable sort of their concatenation, in linear time.
  if (std::is_sorted(merged.begin(), merged.end(), byTime) && std::is_sorted(kept.begin(), kept.end(), byTime)) {
    std::merge(std::make_move_iterator(merged.begin()), std::make_move_iterator(merged.end()),
               std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()), std::back_inserter(out),
               byTime);
  } else {
    std::move(merged.begin(), merged.end(), std::back_inserter(out));
    // Fetched messages go in first, so the stable sort keeps them ahead on equal times, as the
    // merge above does.
    std::move(kept.begin(), kept.end(), std::back_inserter(out));
    std::stable_sort(out.begin(), out.end(), byTime);
  }
  return MessageList(std::move(out));
}

MessageList upsert(const MessageList& messages, const Message& message) {
  // The id is tried before the client id, so a record already in the list is updated in place and
  // keeps its position.
  const int at = messages.indexOf(message.id);
  if (at >= 0) return messages.replaced(at, message);
  if (message.clientId) {
    // The server's copy of a sent message takes the place of its optimistic copy.
    for (int i = 0; i < messages.size(); ++i) {
      const Message& m = messages.at(i);
      if (m.isLocal() && m.clientId == message.clientId) return messages.replaced(i, message);
    }
  }
  return messages.appended(message);
}

MessageList appendDelta(const MessageList& messages, const QString& conversationId, const QString& delta,
                        const QString& id, bool reset) {
  // An empty piece is dropped unless it resets, since a reset with empty text clears the message.
  if (id.isEmpty() || (delta.isEmpty() && !reset)) return messages;
  const int at = messages.indexOf(id);
  if (at < 0) {
    // The first piece may arrive before its message does, so an assistant message is started from
    // it, stamped with the local clock until a full record replaces it.
    Message created;
    created.id = id;
    created.conversationId = conversationId;
    created.role = MessageRole::assistant;
    created.text = delta;
    created.createdAt = Clock::current().now().toUTC();
    return messages.appended(std::move(created));
  }
  const Message& old = messages.at(at);
  Message grown = old;
  if (reset) {
    grown.text = delta;
  } else {
    QString text;
    text.reserve(old.text.size() + delta.size());
    text.append(old.text).append(delta);
    grown.text = std::move(text);
  }
  // A reset to the text already held changes nothing, so the same list goes back.
  if (grown == old) return messages;
  return messages.replaced(at, std::move(grown));
}

MessageList applyEvent(const MessageList& messages, const ThreadEvent& event, const QString& conversationId) {
  // An event that names no conversation is let through; the message's own conversation id is
  // checked further down.
  if (event.conversationId && *event.conversationId != conversationId) return messages;
  if (event.type == QLatin1String("message.delta"))
    return appendDelta(messages, conversationId, event.delta.delta, event.delta.id, event.delta.reset);
  const bool created = event.type == QLatin1String("message.created");
  if ((!created && event.type != QLatin1String("message.updated")) || !event.message) return messages;
  Message message = *event.message;
  if (!message.conversationId.isEmpty() && message.conversationId != conversationId) return messages;
  // A created record can trail the pieces already streamed, so it may not shorten the text. An
  // updated record is taken as it is, even when shorter.
  if (created) {
    const int at = messages.indexOf(message.id);
    if (at >= 0 && streamedFurther(messages.at(at).text, message.text)) message.text = messages.at(at).text;
  }
  // Checked after the text is restored, so a late created record that adds nothing returns the
  // same list.
  if (const int at = messages.indexOf(message.id); at >= 0 && messages.at(at) == message) return messages;
  return upsert(messages, message);
}

QList<Conversation> upsertConversation(const QList<Conversation>& conversations, const Conversation& conversation) {
  QList<Conversation> out;
  out.reserve(conversations.size() + 1);
  for (const Conversation& c : conversations)
    if (c.id != conversation.id) out.append(c);
  // The old entry was left out above, so the id stays unique. Added last, the conversation lands
  // after others with an equal updatedAt; the newest come first.
  out.append(conversation);
  std::stable_sort(out.begin(), out.end(),
                   [](const Conversation& a, const Conversation& b) { return a.updatedAt > b.updatedAt; });
  return out;
}

QList<Conversation> removeConversation(const QList<Conversation>& conversations, const QString& id) {
  QList<Conversation> out;
  out.reserve(conversations.size());
  for (const Conversation& c : conversations)
    if (c.id != id) out.append(c);
  return out;
}

}  // namespace vemba::ThreadReducer
