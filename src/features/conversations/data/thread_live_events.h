#pragma once

namespace vemba {

class LiveRoutes;

// The message and conversation events, and the fetches after a reconnect (the list first, then the open
// thread). Each touches only a list or thread whose entry exists.
void addConversationRoutes(LiveRoutes& routes);

}  // namespace vemba
