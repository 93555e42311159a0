#pragma once

#include <QString>

#include <optional>

#include "core/async/clock.h"
#include "core/container/container.h"
#include "core/network/connection_supervisor.h"
#include "core/network/events_connection.h"
#include "core/network/events_providers.h"
#include "features/settings/presentation/me_provider.h"

namespace vemba {

// The message of the NetworkException the account record holds, if any. A reload keeps the
// previous error until it settles, so "Try again" does not flash the banner away.
class ShellAccountErrorNotifier : public Notifier<std::optional<QString>> {
public:
  std::optional<QString> build() override;
  static std::optional<QString> next(const AsyncValue<AppUser>& me, const std::optional<QString>& previous);
};

inline const auto shellAccountNetworkErrorProvider =
    NotifierProvider<ShellAccountErrorNotifier>("shellAccountNetworkErrorProvider");

// "Try again" of the banner: fetch the account record again and reconnect the live events at once.
inline const auto shellRetryConnectionProvider =
    Provider<std::function<void()>>("shellRetryConnectionProvider", [](Ref& ref) {
      Container* c = &ref.container();
      return std::function<void()>([c] {
        c->invalidate(meProvider);
        if (auto connection = c->read(eventsConnectionProvider)) connection->reconnectNow();
      });
    });

// True once the live connection has gone 120 s without reaching the connected state.
class EventsDownNotifier : public Notifier<bool> {
public:
  bool build() override;

private:
  void arm(EventsStatus status);
  void update(EventsStatus status);
  TimerHandle timer_;
  bool held_ = false;
};

inline const auto eventsDownProvider = NotifierProvider<EventsDownNotifier>("eventsDownProvider");

// The banner's sentence, or nothing when no banner is due.
std::optional<QString> offlineMessage(bool quiet, bool deviceOffline, const std::optional<QString>& accountNetworkError,
                                      bool eventsDown);

inline const auto offlineMessageProvider = Provider<std::optional<QString>>("offlineMessageProvider", [](Ref& ref) {
  const bool quiet = ref.watch(reconnectQuietProvider);
  const bool offline = ref.watch(deviceOfflineProvider);
  const auto accountError = ref.watch(shellAccountNetworkErrorProvider);
  const bool down = ref.watch(eventsDownProvider);
  return offlineMessage(quiet, offline, accountError, down);
});

}  // namespace vemba
