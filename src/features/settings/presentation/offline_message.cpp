/*
 * Decides which connection sentence the banner shows, if any. Two notifiers turn raw state into
 * inputs: one takes a network error out of the account record, the other reports a live events
 * connection that has been trying for 120 seconds. offlineMessageProvider watches both along with
 * the quiet and device-offline flags and passes the four values to offlineMessage, which ranks
 * them. The retry provider supplies an action that refreshes the account record and reconnects the
 * events.
 */
#include "features/settings/presentation/offline_message.h"

#include <chrono>

#include "core/network/network_exception.h"

namespace vemba {

// The first match wins: with deviceOffline and eventsDown both true, the device sentence shows.
// quiet comes first and suppresses the other three.
std::optional<QString> offlineMessage(bool quiet, bool deviceOffline, const std::optional<QString>& accountNetworkError,
                                      bool eventsDown) {
  if (quiet) return std::nullopt;
  if (deviceOffline) return QStringLiteral("You're offline. Vemba will reconnect when you're back online.");
  if (accountNetworkError) return accountNetworkError;
  if (eventsDown) return QStringLiteral("Can't reach Vemba right now. Reconnecting\u2026");
  return std::nullopt;
}

// An error other than a NetworkException clears the message, even when previous held one.
std::optional<QString> ShellAccountErrorNotifier::next(const AsyncValue<AppUser>& me,
                                                       const std::optional<QString>& previous) {
  if (me.hasError()) {
    if (const auto* network = me.errorAs<NetworkException>()) return network->message();
    return std::nullopt;
  }
  if (me.isLoading()) return previous;
  return std::nullopt;
}

std::optional<QString> ShellAccountErrorNotifier::build() {
  ref().listen(meProvider, [this](const AsyncValue<AppUser>& me) { setState(next(me, state())); });
  return next(ref().read(meProvider), std::nullopt);
}

bool EventsDownNotifier::build() {
  ref().onDispose([this] {
    timer_.cancel();
    held_ = false;
  });
  ref().listen(eventsStatusProvider, [this](const EventsStatus& status) { update(status); });
  arm(ref().read(eventsStatusProvider));
  return false;
}

void EventsDownNotifier::arm(EventsStatus status) {
  if (status != EventsStatus::connecting && status != EventsStatus::reconnecting) return;
  if (held_) return;
  held_ = true;
  // A fired timer stays held, so later reconnect attempts start no second one.
  timer_ = Clock::current().startTimer(std::chrono::seconds(120), [this] { setState(true); });
}

// Moving between connecting and reconnecting does not restart the count: 70 s of one and then 50 s
// of the other reach the 120 s. Any other status cancels the timer and clears held_, so the next
// attempt counts from zero.
void EventsDownNotifier::update(EventsStatus status) {
  if (status == EventsStatus::connecting || status == EventsStatus::reconnecting) {
    arm(status);
    return;
  }
  timer_.cancel();
  held_ = false;
  setState(false);
}

const NotifierProvider<ShellAccountErrorNotifier> shellAccountNetworkErrorProvider =
    NotifierProvider<ShellAccountErrorNotifier>("shellAccountNetworkErrorProvider");

const Provider<std::function<void()>> shellRetryConnectionProvider =
    Provider<std::function<void()>>("shellRetryConnectionProvider", [](Ref& ref) {
      // The action looks up the connection when it runs, not when it is built, and skips the
      // reconnect if there is none.
      Container* c = &ref.container();
      return std::function<void()>([c] {
        c->invalidate(meProvider);
        if (auto connection = c->read(eventsConnectionProvider)) connection->reconnectNow();
      });
    });

const NotifierProvider<EventsDownNotifier> eventsDownProvider =
    NotifierProvider<EventsDownNotifier>("eventsDownProvider");

const Provider<std::optional<QString>> offlineMessageProvider =
    Provider<std::optional<QString>>("offlineMessageProvider", [](Ref& ref) {
      // All four are watched before offlineMessage can return early, so a change in any of them
      // recomputes the sentence.
      const bool quiet = ref.watch(reconnectQuietProvider);
      const bool offline = ref.watch(deviceOfflineProvider);
      const auto accountError = ref.watch(shellAccountNetworkErrorProvider);
      const bool down = ref.watch(eventsDownProvider);
      return offlineMessage(quiet, offline, accountError, down);
    });

}  // namespace vemba
