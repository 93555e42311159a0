#pragma once

#include <memory>
#include <optional>

#include "core/container/container.h"
#include "core/network/app_event_dispatcher.h"
#include "core/network/event_pulse.h"
#include "core/network/events_connection.h"

namespace vemba {

// The live connection's state for the shell's banner.
inline const auto eventsStatusProvider =
    StateProvider<EventsStatus>("eventsStatusProvider", [](Ref&) { return EventsStatus::stopped; });

// The one pulse of the run.
inline const auto eventPulseProvider =
    Provider<std::shared_ptr<EventPulse>>("eventPulseProvider", [](Ref&) { return std::make_shared<EventPulse>(); });

// The latest server notice; nothing until one arrives.
inline const auto noticeProvider =
    StateProvider<std::optional<AppNotice>>("noticeProvider", [](Ref&) { return std::optional<AppNotice>(); });

// What live events change; the app fills it from the features it has (empty: events only beat the pulse).
inline const auto appEventTargetsProvider =
    Provider<AppEventTargets>("appEventTargetsProvider", [](Ref&) { return AppEventTargets{}; });

// Limits and jitter of the live connection (tests shorten them).
struct EventsSettings {
  EventsConnection::Limits limits{};
  EventsConnection::Random random{};
  bool operator==(const EventsSettings&) const { return false; }
};
inline const auto eventsSettingsProvider = Provider<EventsSettings>("eventsSettingsProvider", [](Ref&) { return EventsSettings{}; });

}  // namespace vemba
