#pragma once

namespace vemba {

class LiveRoutes;

// "task.updated" and "task.step", handed to the conversation's browserTaskProvider entry while it exists.
// The fetch after a reconnect belongs to the conversations, which know the open one.
void addTaskRoutes(LiveRoutes& routes);

}  // namespace vemba
