#pragma once

#include <QList>
#include <QString>

#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "features/places/domain/place.h"

namespace vemba {

// The signed-in user's saved places, defaults first. Nothing is kept on the device. Overlapping writes
// are not queued: each publishes its own result as it lands.
class PlacesNotifier : public AsyncNotifier<QList<Place>> {
public:
  QCoro::Task<QList<Place>> build() override;

  // Loads again; a failure shows only while no list is held. Never throws.
  QCoro::Task<> refresh();
  // The place the service made, shown at once in its sorted place, then the whole list loaded again.
  // A failure reaches the caller and leaves the list as it was.
  QCoro::Task<Place> add(PlaceDraft draft);
  QCoro::Task<Place> edit(QString id, PlaceDraft draft);
  // The row goes at once and comes back, in its place, when the request fails (which reaches the caller).
  QCoro::Task<> remove(QString id);

private:
  void put(const Place& place);
};

// Loads when first read, and again for another user.
extern const NotifierProvider<PlacesNotifier> placesProvider;
// The first place flagged default, else the first place; none without places.
extern const Provider<std::optional<Place>> defaultPlaceProvider;

}  // namespace vemba
