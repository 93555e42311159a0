/*
 * Shares the device's position with the service and publishes the area it names. share() goes from
 * the device to the last fix, then to the API and the state; it returns a text on failure, and
 * nothing on success or once a rebuild has made it stale. shareNow() sends callers through one
 * flight, and refreshIfAllowed() and shareOnOpen() check the access before calling it.
 */
#include "features/location/presentation/live_location.h"

#include "features/auth/domain/auth_providers.h"
#include "features/location/data/device_location.h"
#include "features/location/data/location_api.h"
#include "features/location/presentation/last_fix.h"

namespace vemba {

QCoro::Task<std::optional<LivePlace>> LiveLocationNotifier::build() {
  ref().watch(currentUidProvider);
  // A share of the user before belongs to them: nobody joins it, and its results are dropped.
  running_ = std::make_shared<SingleFlight<std::optional<QString>>>();
  asked_ = false;
  co_return std::nullopt;
}

QCoro::Task<std::optional<LocationAccess>> LiveLocationNotifier::access() {
  std::shared_ptr<DeviceLocation> device = ref().read(deviceLocationProvider);
  try {
    co_return co_await device->access();
  } catch (...) {
    // An access check that fails gives nothing: refreshIfAllowed() then stops, while shareOnOpen()
    // treats the user as undecided.
    co_return std::nullopt;
  }
}

QCoro::Task<std::optional<QString>> LiveLocationNotifier::share() {
  const auto alive = buildGuard();
  std::shared_ptr<DeviceLocation> device = ref().read(deviceLocationProvider);
  std::shared_ptr<LocationApi> api = ref().read(locationApiProvider);
  std::shared_ptr<LastFixNotifier> lastFix = ref().read(lastFixProvider.notifier());
  std::optional<GeoPoint> point;
  try {
    point = co_await device->current();
  } catch (const LocationDenied& denied) {
    co_return QString(denied.access() == LocationAccess::off ? kLocationServicesOffText : kLocationOffForVembaText);
  } catch (...) {
    co_return kNoFixText;
  }
  // The fix belongs to the user who began the share; after a change of user it is neither recorded
  // nor sent.
  if (!alive) co_return std::nullopt;
  // Messages carry this point from now on, whatever the report does.
  lastFix->record(*point);
  std::optional<LivePlace> named;
  try {
    named = co_await api->report(*point);
  } catch (...) {
    co_return kLocationNotSavedText;
  }
  if (!alive) co_return std::nullopt;
  // This runs for a reply without an area too, so the place published before gives way to none.
  setState(AsyncValue<std::optional<LivePlace>>::data(named ? std::optional(named->reportedFrom(*point)) : std::nullopt));
  co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> LiveLocationNotifier::shareNow() {
  // The local pointer keeps this flight alive when build() replaces running_ during the wait.
  std::shared_ptr<SingleFlight<std::optional<QString>>> flight = running_;
  QCoro::Task<std::optional<QString>> sharing = flight->run([this] { return share(); });
  co_return co_await std::move(sharing);
}

QCoro::Task<> LiveLocationNotifier::refreshIfAllowed() {
  const auto alive = buildGuard();
  if (!ref().read(currentUidProvider)) co_return;
  const std::optional<LocationAccess> now = co_await access();
  if (!alive || now != LocationAccess::granted) co_return;
  co_await shareNow();
}

QCoro::Task<> LiveLocationNotifier::shareOnOpen() {
  const auto alive = buildGuard();
  std::shared_ptr<StateController<bool>> done = ref().read(openFixDoneProvider.notifier());
  if (ref().read(currentUidProvider)) {
    const std::optional<LocationAccess> now = co_await access();
    bool go = alive && now != LocationAccess::denied && now != LocationAccess::off;
    if (go && now != LocationAccess::granted) {
      // An undecided user is asked once; a return to the window while that share runs joins it.
      if (asked_ && !running_->isRunning())
        go = false;
      else
        asked_ = true;
    }
    if (go) co_await shareNow();
  }
  // Set even when nobody is signed in or the share was skipped or failed, so a watcher is not left
  // waiting. After a rebuild it is left alone, as the flag then belongs to the next user.
  if (alive) done->setState(true);
}

const NotifierProvider<LiveLocationNotifier> liveLocationProvider =
    NotifierProvider<LiveLocationNotifier>("liveLocationProvider");

// Watching the uid puts the flag back to false for each new user.
const StateProvider<bool> openFixDoneProvider = StateProvider<bool>("openFixDoneProvider", [](Ref& ref) {
  ref.watch(currentUidProvider);
  return false;
});

}  // namespace vemba
