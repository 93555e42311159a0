#include "features/location/domain/geo_point.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vemba {

Json GeoPoint::toJson() const {
  Json out{{"lat", lat}, {"lng", lng}};
  if (accuracyM) out["accuracyM"] = *accuracyM;
  return out;
}

double GeoPoint::kmTo(const GeoPoint& other) const {
  constexpr double radians = std::numbers::pi / 180;
  const double lat1 = lat * radians;
  const double lat2 = other.lat * radians;
  const double halfLat = std::sin((lat2 - lat1) / 2);
  const double halfLng = std::sin((other.lng - lng) * radians / 2);
  // Rounding can push h past 1 for points on opposite sides of the Earth.
  const double h = std::min(1.0, halfLat * halfLat + std::cos(lat1) * std::cos(lat2) * halfLng * halfLng);
  return 12742 * std::asin(std::sqrt(h));
}

}  // namespace vemba
