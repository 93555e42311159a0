#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "core/widgets/vault_components.h"
#include "features/location/domain/geo_point.h"
#include "features/location/domain/live_place.h"
#include "features/places/domain/place.h"

namespace vemba {

// Where deliveries go: the line that names it, and whether it is the current location.
struct DeliveryTarget {
  bool live = false;
  std::optional<PlaceLabel> place;
  bool operator==(const DeliveryTarget&) const = default;
};

// What the user chose: automatic (the default), the current location (live), or one saved place.
struct DeliveryChoice {
  bool live = false;
  std::optional<QString> placeId;

  static DeliveryChoice currentLocation() { return {true, std::nullopt}; }
  static DeliveryChoice place(QString id) { return {false, std::move(id)}; }
  bool isAutomatic() const { return !live && !placeId; }
  bool operator==(const DeliveryChoice&) const = default;
};

inline constexpr double kNearPlaceKm = 0.3;
inline constexpr double kSameAreaKm = 1.0;

// The saved place nearest `point` within 0.3 km (a place exactly that far counts; of two as near, the
// later in the list), or none. Places without coordinates are passed over.
std::optional<Place> placeAt(const QList<Place>& places, const GeoPoint& point);
// The live area's label when it is usable and, where both points are known, within 1 km of `point`.
std::optional<QString> currentArea(const std::optional<LivePlace>& live, const std::optional<GeoPoint>& point);
// The delivery target of a choice. Near a saved place (0.3 km), that place beats the current location;
// a chosen place that is gone, or a live choice with nothing located, falls back to the automatic choice.
std::optional<DeliveryTarget> deliveryTarget(const DeliveryChoice& choice, const std::optional<GeoPoint>& fix,
                                             const std::optional<LivePlace>& live, const QList<Place>& places,
                                             const std::optional<Place>& defaultPlace);

}  // namespace vemba
