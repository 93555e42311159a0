#include "features/conversations/domain/thread_reducer.h"

#include "core/utils/json_helpers.h"

namespace vemba {

ThreadEvent::ThreadEvent(QString type, std::optional<QString> conversationId, MessageDelta delta)
    : type(std::move(type)), conversationId(std::move(conversationId)), delta(std::move(delta)) {}

ThreadEvent::ThreadEvent(QString type, std::optional<QString> conversationId, Json data)
    : type(std::move(type)), conversationId(std::move(conversationId)), data(std::move(data)) {
  if (this->type == QLatin1String("message.delta"))
    delta = MessageDelta{readString(this->data, "id"), readString(this->data, "delta"), readBool(this->data, "reset")};
}

}  // namespace vemba
