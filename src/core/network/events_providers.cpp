/*
 * Wires the live connection into the container. eventsConnectionProvider builds a dispatcher and a
 * connection for the current session, sends events to the dispatcher and status changes to
 * eventsStatusProvider, and undoes both on disposal. The other providers supply its inputs or hold
 * state for others to read.
 */
#include "core/network/events_providers.h"

namespace vemba {

const StateProvider<EventsStatus> eventsStatusProvider =
    StateProvider<EventsStatus>("eventsStatusProvider", [](Ref&) { return EventsStatus::stopped; });

const Provider<std::shared_ptr<EventPulse>> eventPulseProvider =
    Provider<std::shared_ptr<EventPulse>>("eventPulseProvider", [](Ref&) { return std::make_shared<EventPulse>(); });

const StateProvider<std::optional<AppNotice>> noticeProvider =
    StateProvider<std::optional<AppNotice>>("noticeProvider", [](Ref&) { return std::optional<AppNotice>(); });

const Provider<LiveRoutes> liveRoutesProvider =
    Provider<LiveRoutes>("liveRoutesProvider", [](Ref&) { return LiveRoutes::registered(); });

const Provider<EventsSettings> eventsSettingsProvider =
    Provider<EventsSettings>("eventsSettingsProvider", [](Ref&) { return EventsSettings{}; });

// Empty unless overridden, and then eventsConnectionProvider yields null.
const Provider<std::optional<QString>> eventsSessionProvider =
    Provider<std::optional<QString>>("eventsSessionProvider", [](Ref&) { return std::optional<QString>(); });

const Provider<std::shared_ptr<EventsConnection>> eventsConnectionProvider =
    Provider<std::shared_ptr<EventsConnection>>(
        "eventsConnectionProvider", [](Ref& ref) -> std::shared_ptr<EventsConnection> {
          // Watched values (session, routes, API client) rebuild the connection when they change;
          // the settings are only read, so they count just at the moment of building.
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
          // start() reports a status almost at once, so it is put off until this build has
          // returned. The weak pointer lets a connection dropped before then go unstarted.
          Scheduler::microtask([weak] {
            if (auto c = weak.lock()) c->start();
          });
          // The connection stops first, while the dispatcher its callbacks use is still in working
          // order. Holding it weakly keeps this hook from prolonging its life.
          ref.onDispose([weak, dispatcher] {
            if (auto c = weak.lock()) c->stop();
            dispatcher->dispose();
          });
          return connection;
        });

}  // namespace vemba
