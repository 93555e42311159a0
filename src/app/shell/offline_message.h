#pragma once

#include <QString>

#include <optional>

#include "core/async/clock.h"
#include "core/container/container.h"

namespace vemba {

// The live connection's status as the shell sees it (mirrors EventsStatus).
enum class ShellEventsStatus { connecting, connected, reconnecting, stopped };

// The shell's view of the connectivity entries; each follows its owner's entry once that owner is in
// the build (eventsStatusProvider, deviceOfflineProvider, reconnectQuietProvider, meProvider's error).
inline const auto shellEventsStatusProvider =
    StateProvider<ShellEventsStatus>("shellEventsStatusProvider", [](Ref&) { return ShellEventsStatus::stopped; });
inline const auto shellDeviceOfflineProvider = StateProvider<bool>("shellDeviceOfflineProvider", [](Ref&) { return false; });
inline const auto shellReconnectQuietProvider = StateProvider<bool>("shellReconnectQuietProvider", [](Ref&) { return false; });
// The message of a NetworkException the account record currently holds, if any.
inline const auto shellAccountNetworkErrorProvider =
    StateProvider<std::optional<QString>>("shellAccountNetworkErrorProvider", [](Ref&) { return std::optional<QString>(); });
// "Try again" of the banner: fetch the account record again and reconnect the live events at once.
inline const auto shellRetryConnectionProvider = Provider<std::function<void()>>(
    "shellRetryConnectionProvider", [](Ref&) { return std::function<void()>([] {}); });

// True once the live connection has gone 120 s without reaching the connected state.
class EventsDownNotifier : public Notifier<bool> {
public:
  bool build() override;

private:
  void arm(ShellEventsStatus status);
  void update(ShellEventsStatus status);
  TimerHandle timer_;
  bool held_ = false;
};

inline const auto eventsDownProvider = NotifierProvider<EventsDownNotifier>("eventsDownProvider");

// The banner's sentence, or nothing when no banner is due.
std::optional<QString> offlineMessage(bool quiet, bool deviceOffline, const std::optional<QString>& accountNetworkError,
                                      bool eventsDown);

inline const auto offlineMessageProvider = Provider<std::optional<QString>>("offlineMessageProvider", [](Ref& ref) {
  const bool quiet = ref.watch(shellReconnectQuietProvider);
  const bool offline = ref.watch(shellDeviceOfflineProvider);
  const auto accountError = ref.watch(shellAccountNetworkErrorProvider);
  const bool down = ref.watch(eventsDownProvider);
  return offlineMessage(quiet, offline, accountError, down);
});

}  // namespace vemba
