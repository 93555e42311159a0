/*
 * Decides where a delivery goes from the user's choice, the known position and the saved places.
 * deliveryTarget first builds a candidate for the current location, worded by currentArea, then
 * tries the explicit choice, and last the automatic order, where placeAt looks for a saved place
 * near the point. Everything comes in as arguments and nothing is kept between calls.
 */
#include "features/settings/domain/delivery_rules.h"

#include <cmath>

namespace vemba {

std::optional<Place> placeAt(const QList<Place>& places, const GeoPoint& point) {
  // Starting at the limit lets one comparison serve both as the range check and as the search for
  // the nearest.
  double best = kNearPlaceKm;
  std::optional<Place> found;
  for (const Place& place : places) {
    if (!place.lat || !place.lng) continue;
    const double d = GeoPoint{*place.lat, *place.lng, std::nullopt}.kmTo(point);
    if (d <= best) {
      best = d;
      found = place;
    }
  }
  return found;
}

std::optional<QString> currentArea(const std::optional<LivePlace>& live, const std::optional<GeoPoint>& point) {
  if (!live || !live->isUsable()) return std::nullopt;
  if (live->point && point) {
    const double d = live->point->kmTo(*point);
    // NaN compares false with everything, so without its own test an unknown distance would pass
    // as near.
    if (std::isnan(d) || d > kSameAreaKm) return std::nullopt;
  }
  return live->label;
}

std::optional<DeliveryTarget> deliveryTarget(const DeliveryChoice& choice, const std::optional<GeoPoint>& fix,
                                             const std::optional<LivePlace>& live, const QList<Place>& places,
                                             const std::optional<Place>& defaultPlace) {
  const std::optional<LivePlace> kept = live && live->isUsable() ? live : std::nullopt;
  // The fix wins over the live place's own point; currentArea then drops a label more than 1 km
  // from that fix.
  const std::optional<GeoPoint> point = fix ? fix : (kept ? kept->point : std::nullopt);
  std::optional<DeliveryTarget> current;
  if (point || kept)
    current = DeliveryTarget{true, PlaceLabel{kPlacePin, QStringLiteral("Current location"), currentArea(kept, point)}};
  if (choice.live && current) return current;
  if (choice.placeId) {
    for (const Place& place : places)
      if (place.id == *choice.placeId) return DeliveryTarget{false, place.asLabel()};
  }
  // Without a point nothing can be measured, so a usable live label comes before the default
  // place.
  if (!point) {
    if (current) return current;
    if (defaultPlace) return DeliveryTarget{false, defaultPlace->asLabel()};
    return std::nullopt;
  }
  if (const std::optional<Place> near = placeAt(places, *point)) return DeliveryTarget{false, near->asLabel()};
  return current;
}

}  // namespace vemba
