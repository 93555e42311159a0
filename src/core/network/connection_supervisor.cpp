/*
 * Keeps the live event stream in step with the app's lifecycle and the device's network. Both
 * kinds of change reach the ConnectionSupervisor through listeners set up in its provider, and it
 * stops, resumes or reconnects the stream and has the account record reloaded. paused_ joins the
 * two paths: while it is set, network changes do not reconnect, and the return to the front
 * resumes the stream instead.
 */
#include "core/network/connection_supervisor.h"

#include "core/async/fire_and_log.h"
#include "core/utils/debug_log.h"

namespace vemba {

// A static inside the function is made on the first call, so features can fill it at start-up in
// whatever order their files initialise.
SupervisorTargets& registeredSupervisorTargets() {
  static SupervisorTargets targets;
  return targets;
}

bool isOffline(const std::optional<NetworkLinks>& links) {
  if (!links || links->isEmpty()) return false;
  for (NetworkLink link : *links)
    if (link != NetworkLink::none) return false;
  return true;
}

std::optional<NetworkLinks> NetworkLinksNotifier::build() {
  changed_ = false;
  std::shared_ptr<Connectivity> gateway = ref().read(connectivityGatewayProvider);
  if (!gateway) return std::nullopt;
  // Listening starts before the check is sent, so no change falls between; changed_ then marks the
  // check's answer as the older one.
  subscription_ = std::make_shared<Broadcast<QList<NetworkLink>>::Subscription>(gateway->changes().listen(
      [this](const QList<NetworkLink>& links) {
        changed_ = true;
        set(links);
      },
      {}));
  auto sub = subscription_;
  ref().onDispose([sub] { sub->cancel(); });
  fireAndLog(check(gateway), QStringLiteral("[network] connectivity check failed"));
  return std::nullopt;
}

QCoro::Task<> NetworkLinksNotifier::check(std::shared_ptr<Connectivity> gateway) {
  auto alive = lifetime().guard();
  QList<NetworkLink> links;
  try {
    links = co_await gateway->check();
  } catch (...) {
    if (alive) debugLog(QStringLiteral("[network] connectivity check failed: ") + errorText(std::current_exception()));
    co_return;
  }
  // alive comes first: once the notifier is gone, changed_ cannot be read.
  if (!alive || changed_) co_return;
  set(links);
}

void NetworkLinksNotifier::set(const QList<NetworkLink>& links) {
  // As sets, the same links in another order or repeated compare equal and cause no new state,
  // hence no needless reconnect.
  const NetworkLinks next(links.begin(), links.end());
  if (hasState() && state() == next) return;
  setState(next);
}

bool ReconnectQuietNotifier::build() {
  ref().onDispose([this] { timer_.cancel(); });
  return false;
}

void ReconnectQuietNotifier::begin() {
  // Each call starts the full time over: begun at 0 s and again at 30 s, the flag falls at 75 s.
  timer_.cancel();
  timer_ = Clock::current().startTimer(kQuiet, [this] {
    timer_ = TimerHandle();
    setState(false);
  });
  setState(true);
}

ConnectionSupervisor::ConnectionSupervisor(Container& container) : container_(container) {}

std::shared_ptr<EventsConnection> ConnectionSupervisor::connection() const {
  return container_.read(eventsConnectionProvider);
}

void ConnectionSupervisor::onLifecycle(AppLifecycleState state) {
  switch (state) {
    case AppLifecycleState::resumed:
      // Coming back from inactive alone finds paused_ false: the stream was not stopped here, so
      // it is reconnected only if it is down.
      if (paused_) {
        paused_ = false;
        container_.read(reconnectQuietProvider.notifier())->begin();
        if (auto c = connection()) fireAndLog(c->resume(), QStringLiteral("[events] resume failed"));
        if (auto reload = container_.read(supervisorTargetsProvider).reloadAccount) reload(container_);
      } else if (auto c = connection(); c && c->status() != EventsStatus::connected) {
        c->reconnectNow();
      }
      break;
    case AppLifecycleState::inactive:
      // Focus went to another window: the app is still in front, the stream stays open.
      break;
    case AppLifecycleState::hidden:
    case AppLifecycleState::paused:
    case AppLifecycleState::detached:
      // These states can follow one another; only the first stops the stream.
      if (!paused_) {
        paused_ = true;
        if (auto c = connection()) c->stop();
      }
      break;
  }
}

void ConnectionSupervisor::onNetwork(const std::optional<NetworkLinks>& previous,
                                     const std::optional<NetworkLinks>& next) {
  // The first known set is no change, just the end of not knowing, so it does not disturb the
  // stream.
  if (!previous || !next) return;
  container_.read(reconnectQuietProvider.notifier())->begin();
  // Tested after begin, so losing the last link starts the quiet period too; reconnecting waits
  // for the next change or the return to the front.
  if (isOffline(next) || paused_) return;
  if (auto c = connection()) c->reconnectNow();
  if (auto reload = container_.read(supervisorTargetsProvider).reloadAccountIfFailed) reload(container_);
}

const Provider<std::shared_ptr<Connectivity>> connectivityGatewayProvider = Provider<std::shared_ptr<Connectivity>>(
    "connectivityGatewayProvider", [](Ref&) { return PlatformRegistry::global().find<Connectivity>(); });

const Provider<std::shared_ptr<AppLifecycle>> appLifecycleProvider =
    Provider<std::shared_ptr<AppLifecycle>>("appLifecycleProvider", [](Ref&) {
      std::shared_ptr<AppLifecycle> lifecycle = PlatformRegistry::global().find<AppLifecycle>();
      // Must not be null: the supervisor's provider calls changes() on it unchecked.
      return lifecycle ? lifecycle : std::make_shared<SteadyLifecycle>();
    });

const NotifierProvider<NetworkLinksNotifier> networkLinksProvider =
    NotifierProvider<NetworkLinksNotifier>("networkLinksProvider");

const Provider<bool> deviceOfflineProvider =
    Provider<bool>("deviceOfflineProvider", [](Ref& ref) { return isOffline(ref.watch(networkLinksProvider)); });

const NotifierProvider<ReconnectQuietNotifier> reconnectQuietProvider =
    NotifierProvider<ReconnectQuietNotifier>("reconnectQuietProvider");

const Provider<SupervisorTargets> supervisorTargetsProvider =
    Provider<SupervisorTargets>("supervisorTargetsProvider", [](Ref&) { return registeredSupervisorTargets(); });

const Provider<std::shared_ptr<ConnectionSupervisor>> connectionSupervisorProvider =
    Provider<std::shared_ptr<ConnectionSupervisor>>("connectionSupervisorProvider", [](Ref& ref) {
      auto supervisor = std::make_shared<ConnectionSupervisor>(ref.container());
      std::weak_ptr<ConnectionSupervisor> weak = supervisor;
      auto sub = std::make_shared<Broadcast<AppLifecycleState>::Subscription>(
          ref.read(appLifecycleProvider)->changes().listen([weak](const AppLifecycleState& state) {
            if (auto s = weak.lock()) s->onLifecycle(state);
          }));
      ref.onDispose([sub] { sub->cancel(); });
      ref.listen(networkLinksProvider, [weak](const std::optional<std::optional<NetworkLinks>>& previous,
                                              const std::optional<NetworkLinks>& next) {
        // Empty outside means no earlier value, empty inside means links unknown; both become
        // unknown, which onNetwork ignores.
        if (auto s = weak.lock()) s->onNetwork(previous.value_or(std::nullopt), next);
      });
      return supervisor;
    });

}  // namespace vemba
