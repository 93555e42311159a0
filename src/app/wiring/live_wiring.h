#pragma once

#include <vector>

#include "core/container/container.h"
#include "core/network/app_event_dispatcher.h"
#include "core/network/connection_supervisor.h"
#include "features/push/push_controller.h"

namespace vemba {

// The hooks through which live events reach the conversations engine: a thread event goes only to a
// thread whose entry exists, list changes only to a list that exists.
AppEventTargets appEventTargets();

// Pushes find their place through the app's links and the window's router.
PushRoutes pushRoutes();

// The supervisor reads the account record again through meProvider.
SupervisorTargets supervisorTargets();

// The entries that join identity, live events, conversations and push in the running app.
std::vector<Override> liveWiringOverrides();

}  // namespace vemba
