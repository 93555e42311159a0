#pragma once

namespace vemba {

class LiveRoutes;

// "notify": each one is a new notice for the shell, even when its text repeats.
void addNoticeRoutes(LiveRoutes& routes);

}  // namespace vemba
