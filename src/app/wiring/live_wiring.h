#pragma once

#include <vector>

#include "core/container/container.h"
#include "features/push/push_controller.h"

namespace vemba {

// Pushes find their place through the app's links and the window's router.
PushRoutes pushRoutes();

// The entries that join identity, live events, conversations and push in the running app.
std::vector<Override> liveWiringOverrides();

}  // namespace vemba
