#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "core/utils/json.h"
#include "features/conversations/domain/conversation.h"
#include "features/conversations/domain/message_list.h"

namespace vemba {

// A streamed piece of a reply: appended to the message, or its whole text when reset.
struct MessageDelta {
  QString id;
  QString delta;
  bool reset = false;
  bool operator==(const MessageDelta&) const = default;
};

// What the reducer reads of a live event: the envelope's type and conversation, and its typed data.
struct ThreadEvent {
  QString type;
  std::optional<QString> conversationId;
  // The piece of a "message.delta".
  MessageDelta delta;
  // The record of a "message.created" or "message.updated".
  std::optional<Message> message;
  // The record of a "conversation.updated"; none when its data is no object.
  std::optional<Conversation> conversation;

  ThreadEvent(QString type, std::optional<QString> conversationId, MessageDelta delta);
  ThreadEvent(QString type, std::optional<QString> conversationId, Message message);
  ThreadEvent(QString type, std::optional<QString> conversationId, Conversation conversation);
  // An event that carries nothing the thread reads ("conversation.deleted").
  ThreadEvent(QString type, std::optional<QString> conversationId);
  // From a record: what the type carries is read from it.
  ThreadEvent(QString type, std::optional<QString> conversationId, const Json& data);
};

// Pure operations over message and conversation lists; inputs are never changed, and an operation
// that changes nothing returns the very same list (MessageList::sameAs).
namespace ThreadReducer {

// Folds a fetched page into the current list: fetched messages win unless the current copy streamed
// further; current messages missing from the page stay, except optimistic ones the page confirms;
// stably sorted by createdAt (fetched first on ties). Linear when both inputs are in time order.
MessageList merge(const MessageList& current, const MessageList& fetched);
// Replaces by id, else the optimistic message with the same client id, else appends.
MessageList upsert(const MessageList& messages, const Message& message);

MessageList applyEvent(const MessageList& messages, const ThreadEvent& event, const QString& conversationId);
MessageList appendDelta(const MessageList& messages, const QString& conversationId, const QString& delta,
                        const QString& id, bool reset);

QList<Conversation> upsertConversation(const QList<Conversation>& conversations, const Conversation& conversation);
QList<Conversation> removeConversation(const QList<Conversation>& conversations, const QString& id);

}  // namespace ThreadReducer

}  // namespace vemba
