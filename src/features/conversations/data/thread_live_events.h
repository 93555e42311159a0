#pragma once

namespace vemba {

class LiveRoutes;

// The message and conversation events, and the fetches after a reconnect (the list first, then the open
// thread and its browser task). Each touches only a list, thread or task whose entry exists.
void addConversationRoutes(LiveRoutes& routes);

}  // namespace vemba
