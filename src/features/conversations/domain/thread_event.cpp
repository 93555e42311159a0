/*
 * Builds the event that the thread reducer consumes. Four constructors take data that is already
 * typed, or none; the last picks what to read from raw JSON by the event type. Members that the
 * type does not call for keep their defaults, so a consumer checks the type or the optional first.
 */
#include "features/conversations/domain/thread_reducer.h"

#include "core/utils/json_helpers.h"

namespace vemba {

ThreadEvent::ThreadEvent(QString type, std::optional<QString> conversationId, MessageDelta delta)
    : type(std::move(type)), conversationId(std::move(conversationId)), delta(std::move(delta)) {}

ThreadEvent::ThreadEvent(QString type, std::optional<QString> conversationId, Message message)
    : type(std::move(type)), conversationId(std::move(conversationId)), message(std::move(message)) {}

ThreadEvent::ThreadEvent(QString type, std::optional<QString> conversationId, Conversation conversation)
    : type(std::move(type)), conversationId(std::move(conversationId)), conversation(std::move(conversation)) {}

ThreadEvent::ThreadEvent(QString type, std::optional<QString> conversationId)
    : type(std::move(type)), conversationId(std::move(conversationId)) {}

ThreadEvent::ThreadEvent(QString type, std::optional<QString> conversationId, const Json& data)
    : type(std::move(type)), conversationId(std::move(conversationId)) {
  // The parameter of the same name has been moved from, so the comparisons must go through
  // this->type. An unlisted type fills nothing.
  if (this->type == QLatin1String("message.delta"))
    delta = MessageDelta{readString(data, "id"), readString(data, "delta"), readBool(data, "reset")};
  else if (this->type == QLatin1String("message.created") || this->type == QLatin1String("message.updated"))
    message = Message::fromJson(data);
  else if (this->type == QLatin1String("conversation.updated") && data.is_object())
    conversation = Conversation::fromJson(data);
}

}  // namespace vemba
