#pragma once

#include "core/network/app_event.h"
#include "features/conversations/domain/thread_reducer.h"

namespace vemba {

class LiveRoutes;

// A live event as the thread reads it, decoded once: a streamed piece straight into its typed members,
// a message or conversation record whole.
ThreadEvent threadEventOf(const AppEvent& event);

// The message and conversation events, and the fetches after a reconnect (the list first, then the open
// thread). Each touches only a list or thread whose entry exists.
void addConversationRoutes(LiveRoutes& routes);

}  // namespace vemba
