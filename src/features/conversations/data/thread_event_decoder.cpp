#include "features/conversations/data/thread_event_decoder.h"

namespace vemba {

ThreadEvent threadEventOf(const AppEvent& event) {
  if (event.type == QLatin1String("message.delta")) {
    return ThreadEvent(event.type, event.conversationId,
                       MessageDelta{event.data.string("id"), event.data.string("delta"), event.data.boolean("reset")});
  }
  return ThreadEvent(event.type, event.conversationId, event.data.json());
}

}  // namespace vemba
