#include "features/conversations/data/thread_event_decoder.h"

namespace vemba {

ThreadEvent threadEventOf(const AppEvent& event) {
  const EventData& data = event.data;
  if (event.type == QLatin1String("message.delta"))
    return ThreadEvent(event.type, event.conversationId,
                       MessageDelta{data.string("id"), data.string("delta"), data.boolean("reset")});
  if (event.type == QLatin1String("message.created") || event.type == QLatin1String("message.updated"))
    return ThreadEvent(event.type, event.conversationId, Message::fromEvent(data));
  if (event.type == QLatin1String("conversation.updated"))
    return ThreadEvent(event.type, event.conversationId, Conversation::fromEvent(data));
  return ThreadEvent(event.type, event.conversationId);
}

}  // namespace vemba
