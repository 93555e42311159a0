#pragma once

#include <memory>
#include <optional>

#include "core/container/container.h"
#include "core/network/app_event_dispatcher.h"
#include "core/network/event_pulse.h"
#include "core/network/events_connection.h"

namespace vemba {

// The live connection's state for the shell's banner.
extern const StateProvider<EventsStatus> eventsStatusProvider;

// The one pulse of the run.
extern const Provider<std::shared_ptr<EventPulse>> eventPulseProvider;

// The latest server notice; nothing until one arrives.
extern const StateProvider<std::optional<AppNotice>> noticeProvider;

// Where live events go: what the features of this build registered (tests give their own).
extern const Provider<LiveRoutes> liveRoutesProvider;

// Limits and jitter of the live connection (tests shorten them).
struct EventsSettings {
  EventsConnection::Limits limits{};
  EventsConnection::Random random{};
  bool operator==(const EventsSettings&) const { return false; }
};
extern const Provider<EventsSettings> eventsSettingsProvider;

}  // namespace vemba

#include "core/async/scheduler.h"
#include "core/network/api_providers.h"

namespace vemba {

// The user the live connection serves: signed in and admitted to the service (access unknown or
// still loading counts as admitted); nothing otherwise. The app overrides it from the session and
// the account's access.
extern const Provider<std::optional<QString>> eventsSessionProvider;

// The running connection for that user, or none. A new user, access change or API client builds a
// new connection (and dispatcher); the old one is stopped.
extern const Provider<std::shared_ptr<EventsConnection>> eventsConnectionProvider;

}  // namespace vemba
