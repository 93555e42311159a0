#pragma once

#include <QList>
#include <QSet>

#include <memory>
#include <optional>

#include "core/async/broadcast.h"
#include "core/async/clock.h"
#include "core/container/container.h"
#include "core/network/events_providers.h"
#include "core/platform/app_lifecycle.h"
#include "core/platform/connectivity.h"

namespace vemba {

using NetworkLinks = QSet<NetworkLink>;

// True exactly when the set is known, not empty, and holds only `none`.
bool isOffline(const std::optional<NetworkLinks>& links);

// The platform's connectivity service; without one the links stay unknown (online).
extern const Provider<std::shared_ptr<Connectivity>> connectivityGatewayProvider;

// The app lifecycle; where the host registers none the app counts as always in front.
extern const Provider<std::shared_ptr<AppLifecycle>> appLifecycleProvider;

// The device's current network links; nothing until the first report.
class NetworkLinksNotifier : public Notifier<std::optional<NetworkLinks>> {
public:
  std::optional<NetworkLinks> build() override;

private:
  QCoro::Task<> check(std::shared_ptr<Connectivity> gateway);
  void set(const QList<NetworkLink>& links);

  bool changed_ = false;
  std::shared_ptr<Broadcast<QList<NetworkLink>>::Subscription> subscription_;
};
extern const NotifierProvider<NetworkLinksNotifier> networkLinksProvider;

extern const Provider<bool> deviceOfflineProvider;

// Raised for 45 s after each return to the foreground or network change, so the offline banner
// stays hidden while the connection comes back.
class ReconnectQuietNotifier : public Notifier<bool> {
public:
  static constexpr Duration kQuiet{45000};
  bool build() override;
  void begin();

private:
  TimerHandle timer_;
};
extern const NotifierProvider<ReconnectQuietNotifier> reconnectQuietProvider;

// Stops the live connection in the background, resumes it on return and reconnects it on network
// changes. Reads the connection afresh at each change and never keeps it.
class ConnectionSupervisor {
public:
  explicit ConnectionSupervisor(Container& container);

  void onLifecycle(AppLifecycleState state);
  void onNetwork(const std::optional<NetworkLinks>& previous, const std::optional<NetworkLinks>& next);
  bool paused() const { return paused_; }

private:
  std::shared_ptr<EventsConnection> connection() const;

  Container& container_;
  bool paused_ = false;
};

// What the supervisor asks of the feature that owns the account record.
struct SupervisorTargets {
  std::function<void(Container&)> reloadAccount;          // read the record again
  std::function<void(Container&)> reloadAccountIfFailed;  // read it again when it holds an error
};
// The owning feature fills it from its own folder as the program loads (empty: nothing to reload).
SupervisorTargets& registeredSupervisorTargets();
extern const Provider<SupervisorTargets> supervisorTargetsProvider;

// Creating it starts the supervisor; the root view keeps it for the whole run.
extern const Provider<std::shared_ptr<ConnectionSupervisor>> connectionSupervisorProvider;

}  // namespace vemba
