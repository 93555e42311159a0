#include "features/conversations/data/thread_event_decoder.h"

#include <string_view>

namespace vemba {

using namespace std::literals;

ThreadEvent threadEventOf(const AppEvent& event) {
  const EventData& data = event.data;
  // Compared as UTF-16 with UTF-16: a plain comparison of units, where one with Latin-1 widens as it goes.
  const QStringView type = event.type;
  if (type == u"message.delta"sv)
    return ThreadEvent(event.type, event.conversationId,
                       MessageDelta{data.string("id"), data.string("delta"), data.boolean("reset")});
  if (type == u"message.created"sv || type == u"message.updated"sv)
    return ThreadEvent(event.type, event.conversationId, Message::fromEvent(data));
  if (type == u"conversation.updated"sv)
    return ThreadEvent(event.type, event.conversationId, Conversation::fromEvent(data));
  return ThreadEvent(event.type, event.conversationId);
}

}  // namespace vemba
