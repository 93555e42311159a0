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

extern const NotifierProvider<ShellAccountErrorNotifier> shellAccountNetworkErrorProvider;

// "Try again" of the banner: fetch the account record again and reconnect the live events at once.
extern const Provider<std::function<void()>> shellRetryConnectionProvider;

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

extern const NotifierProvider<EventsDownNotifier> eventsDownProvider;

// The banner's sentence, or nothing when no banner is due.
std::optional<QString> offlineMessage(bool quiet, bool deviceOffline, const std::optional<QString>& accountNetworkError,
                                      bool eventsDown);

extern const Provider<std::optional<QString>> offlineMessageProvider;

}  // namespace vemba
