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

// Where live events go: what the features of this build registered (tests give their own).
inline const auto liveRoutesProvider =
    Provider<LiveRoutes>("liveRoutesProvider", [](Ref&) { return LiveRoutes::registered(); });

// Limits and jitter of the live connection (tests shorten them).
struct EventsSettings {
  EventsConnection::Limits limits{};
  EventsConnection::Random random{};
  bool operator==(const EventsSettings&) const { return false; }
};
inline const auto eventsSettingsProvider =
    Provider<EventsSettings>("eventsSettingsProvider", [](Ref&) { return EventsSettings{}; });

}  // namespace vemba

#include "core/async/scheduler.h"
#include "core/network/api_providers.h"

namespace vemba {

// The user the live connection serves: signed in and admitted to the service (access unknown or
// still loading counts as admitted); nothing otherwise. The app overrides it from the session and
// the account's access.
inline const auto eventsSessionProvider =
    Provider<std::optional<QString>>("eventsSessionProvider", [](Ref&) { return std::optional<QString>(); });

// The running connection for that user, or none. A new user, access change or API client builds a
// new connection (and dispatcher); the old one is stopped.
inline const auto eventsConnectionProvider = Provider<std::shared_ptr<EventsConnection>>(
    "eventsConnectionProvider", [](Ref& ref) -> std::shared_ptr<EventsConnection> {
      if (!ref.watch(eventsSessionProvider)) return nullptr;
      auto dispatcher = std::make_shared<AppEventDispatcher>(ref.container(), ref.watch(liveRoutesProvider));
      const auto api = ref.watch(apiClientProvider);
      const EventsSettings settings = ref.read(eventsSettingsProvider);
      auto status = ref.read(eventsStatusProvider.notifier());
      EventsConnection::Callbacks callbacks;
      callbacks.onEvent = [dispatcher](const AppEvent& event) { dispatcher->dispatch(event); };
      callbacks.onReady = [dispatcher](bool resumed, bool resync) { dispatcher->resync(resumed, resync); };
      callbacks.onStatus = [status](EventsStatus s) { status->setState(s); };
      auto connection = std::make_shared<EventsConnection>(api, callbacks, settings.limits, settings.random);
      std::weak_ptr<EventsConnection> weak = connection;
      Scheduler::microtask([weak] {
        if (auto c = weak.lock()) c->start();
      });
      ref.onDispose([weak, dispatcher] {
        if (auto c = weak.lock()) c->stop();
        dispatcher->dispose();
      });
      return connection;
    });

}  // namespace vemba
