/*
 * Works out where deliveries go and lets the user change it. The picker writes the choice into
 * deliveryChoiceProvider; deliveryTargetProvider watches it together with the places, the last
 * fix, the live area and the default place, and hands them to deliveryTarget(). Results of an
 * automatic choice go to a cache keyed by uid, which stands in at the next start until the inputs
 * have settled.
 */
#include "features/settings/presentation/delivery_target.h"

#include "core/async/fire_and_log.h"
#include "core/utils/debug_log.h"
#include "core/utils/error_text.h"
#include "features/auth/domain/auth_providers.h"
#include "features/location/presentation/last_fix.h"
#include "features/location/presentation/live_location.h"
#include "features/places/presentation/places_notifier.h"
#include "features/settings/data/delivery_target_cache.h"

namespace vemba {
namespace {

// An area still loading and one loaded as "no place" both come out as nullopt.
std::optional<LivePlace> liveArea(Container& container) {
  return container.read(liveLocationProvider).value().value_or(std::nullopt);
}

class ContainerDeliveryPicker : public DeliveryPicker {
public:
  explicit ContainerDeliveryPicker(Container& container) : container_(container) {}

  QCoro::Task<std::optional<QString>> useCurrentLocation() override {
    // The weak pointer lives in the coroutine's frame, so it can be tested after the await without
    // touching this object.
    std::weak_ptr<int> alive = alive_;
    // Holding the notifier here keeps it alive while shareNow() is suspended.
    std::shared_ptr<LiveLocationNotifier> live = container_.read(liveLocationProvider.notifier());
    const std::optional<QString> problem = co_await live->shareNow();
    // The container (and this picker with it) may be gone by now.
    if (alive.expired()) co_return problem;
    const std::optional<LivePlace> area = liveArea(container_);
    if (problem) co_return problem;
    // The choice is set below this check, so a failed share or an unnamed area leaves the earlier
    // choice in force.
    if (!area || !area->isUsable()) co_return kAreaNotNamedText;
    container_.read(deliveryChoiceProvider.notifier())->setState(DeliveryChoice::currentLocation());
    co_return std::nullopt;
  }

  QCoro::Task<> usePlace(QString placeId) override {
    container_.read(deliveryChoiceProvider.notifier())->setState(DeliveryChoice::place(std::move(placeId)));
    co_return;
  }

  void show(QWidget* context) override { fireAndLog(showDeliveryPicker(context), QStringLiteral("deliver to")); }

private:
  Container& container_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// Takes its arguments by value because the write can still be running after the provider that
// started it has returned. A failed write is logged and goes no further.
QCoro::Task<> remember(std::shared_ptr<DeliveryTargetCache> cache, QString uid, std::optional<DeliveryTarget> target) {
  try {
    co_await cache->write(uid, target);
  } catch (...) {
    debugLog(QStringLiteral("delivering-to: not remembered: ") + errorText(std::current_exception()));
  }
}

}  // namespace

const StateProvider<DeliveryChoice> deliveryChoiceProvider = StateProvider<DeliveryChoice>(
    "deliveryChoiceProvider", [](Ref& ref) {
      // The value is not used: watching it builds the choice anew when the uid changes, so a place
      // id of the previous user is dropped.
      ref.watch(currentUidProvider);
      return DeliveryChoice();
    });

const Provider<std::shared_ptr<DeliveryPicker>> deliveryPickerProvider = Provider<std::shared_ptr<DeliveryPicker>>(
    "deliveryPickerProvider",
    [](Ref& ref) -> std::shared_ptr<DeliveryPicker> { return std::make_shared<ContainerDeliveryPicker>(ref.container()); });

const Provider<std::optional<DeliveryTarget>> deliveryTargetProvider = Provider<std::optional<DeliveryTarget>>(
    "deliveryTargetProvider", [](Ref& ref) -> std::optional<DeliveryTarget> {
      const AsyncValue<QList<Place>> places = ref.watch(placesProvider);
      const DeliveryChoice choice = ref.watch(deliveryChoiceProvider);
      // The fix ages out with time alone: a later change of any entry here drops an old one.
      ref.watch(lastFixProvider);
      const std::optional<GeoPoint> fix = ref.read(lastFixProvider.notifier())->fresh();
      const std::optional<Place> defaultPlace = ref.watch(defaultPlaceProvider);
      const std::optional<LivePlace> live = ref.watch(liveLocationProvider).value().value_or(std::nullopt);
      const std::optional<DeliveryTarget> computed =
          deliveryTarget(choice, fix, live, places.value().value_or(QList<Place>()), defaultPlace);
      const std::optional<QString> uid = ref.watch(currentUidProvider);
      // Without a uid there is no cache key, so nothing is read or kept.
      if (!uid) return computed;
      std::shared_ptr<DeliveryTargetCache> cache = ref.watch(deliveryTargetCacheProvider);
      const bool placesLoading = !places.hasValue() && !places.hasError();
      // A fresh fix ends the wait early, even while the share at opening is still running.
      const bool openingShareRuns = !ref.watch(openFixDoneProvider) && !fix;
      // Both ways out of this branch skip the write below, so a target computed from half-loaded
      // inputs cannot replace the remembered one.
      if (placesLoading || openingShareRuns) {
        if (std::optional<DeliveryTarget> kept = cache->read(*uid)) return kept;
        return computed;
      }
      // Only what the app chose by itself is kept: the user's own choice never overwrites it.
      if (choice.isAutomatic()) fireAndLog(remember(cache, *uid, computed), QStringLiteral("delivering-to"));
      return computed;
    });

}  // namespace vemba
