/*
 * Loads the places through PlacesApi, sorts them and publishes them as the notifier's state.
 * Adding and editing wait for the service's answer, put it into the list and start a reload;
 * removing changes the list first and undoes that on failure. These methods take a build guard
 * before their request and test it before publishing afterwards, so an answer that outlives its
 * build is dropped.
 */
#include "features/places/presentation/places_notifier.h"

#include "core/async/fire_and_log.h"
#include "features/auth/domain/auth_providers.h"
#include "features/places/data/places_api.h"

namespace vemba {

using PlacesValue = AsyncValue<QList<Place>>;

QCoro::Task<QList<Place>> PlacesNotifier::build() {
  // Signed out (also for the moment a sign-out takes): nothing to ask for.
  if (!ref().watch(currentUidProvider)) co_return QList<Place>();
  std::shared_ptr<PlacesApi> api = ref().watch(placesApiProvider);
  co_return sortedPlaces(co_await api->list());
}

QCoro::Task<> PlacesNotifier::refresh() {
  const auto alive = buildGuard();
  std::shared_ptr<PlacesApi> api = ref().read(placesApiProvider);
  // The outcome, list or exception, is held here so that the guard can be tested before either is
  // published.
  PlacesValue loaded = PlacesValue::loading();
  try {
    loaded = PlacesValue::data(sortedPlaces(co_await api->list()));
  } catch (...) {
    loaded = PlacesValue::error(std::current_exception());
  }
  if (!alive) co_return;
  // A failed refresh never takes a list off the screen.
  if (loaded.hasError() && hasState() && state().hasValue()) co_return;
  setState(loaded);
}

// Replaces the place with the same id or appends it, then sorts again, since an edit can change
// where it belongs. With no list held, it starts from an empty one.
void PlacesNotifier::put(const Place& place) {
  QList<Place> list = hasState() ? state().value().value_or(QList<Place>()) : QList<Place>();
  auto same = std::find_if(list.begin(), list.end(), [&place](const Place& p) { return p.id == place.id; });
  if (same != list.end())
    *same = place;
  else
    list.append(place);
  setState(PlacesValue::data(sortedPlaces(std::move(list))));
}

QCoro::Task<Place> PlacesNotifier::add(PlaceDraft draft) {
  const auto alive = buildGuard();
  std::shared_ptr<PlacesApi> api = ref().read(placesApiProvider);
  const Place place = co_await api->add(std::move(draft));
  if (alive) {
    put(place);
    // Not awaited: the caller gets its place without waiting for the reload. If the service call
    // throws, neither put() nor this line runs.
    fireAndLog(refresh(), QStringLiteral("places refresh"));
  }
  co_return place;
}

QCoro::Task<Place> PlacesNotifier::edit(QString id, PlaceDraft draft) {
  const auto alive = buildGuard();
  std::shared_ptr<PlacesApi> api = ref().read(placesApiProvider);
  const Place place = co_await api->update(std::move(id), std::move(draft));
  if (alive) {
    put(place);
    fireAndLog(refresh(), QStringLiteral("places refresh"));
  }
  co_return place;
}

QCoro::Task<> PlacesNotifier::remove(QString id) {
  const auto alive = buildGuard();
  std::shared_ptr<PlacesApi> api = ref().read(placesApiProvider);
  // The whole list is kept, not just the removed row, so a failure can restore the former order.
  // With no list held there is nothing to hide or restore.
  const std::optional<QList<Place>> before = hasState() ? state().value() : std::nullopt;
  if (before) {
    QList<Place> without = *before;
    without.removeIf([&id](const Place& p) { return p.id == id; });
    setState(PlacesValue::data(std::move(without)));
  }
  try {
    co_await api->remove(id);
  } catch (...) {
    if (alive && before) setState(PlacesValue::data(*before));
    throw;
  }
  // Awaited, so removal finishes after the reload. refresh() keeps a load failure to itself, so it
  // cannot pass for a failed removal.
  if (alive) co_await refresh();
}

const NotifierProvider<PlacesNotifier> placesProvider = NotifierProvider<PlacesNotifier>("placesProvider");

const Provider<std::optional<Place>> defaultPlaceProvider =
    Provider<std::optional<Place>>("defaultPlaceProvider", [](Ref& ref) -> std::optional<Place> {
      // A list still loading, or failed with none held, counts as empty here and gives no default.
      const QList<Place> places = ref.watch(placesProvider).value().value_or(QList<Place>());
      if (places.isEmpty()) return std::nullopt;
      for (const Place& place : places)
        if (place.isDefault) return place;
      return places.first();
    });

}  // namespace vemba
