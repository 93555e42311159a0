#pragma once

#include <optional>

#include "core/utils/json.h"

namespace vemba {

// A point on the Earth in degrees, with the accuracy the device reported for it (none for a point
// that was not measured, such as a saved place's coordinates). Equal when lat and lng are.
struct GeoPoint {
  double lat = 0;
  double lng = 0;
  std::optional<double> accuracyM;

  // {"lat", "lng"}, and "accuracyM" only when known.
  Json toJson() const;
  // The great-circle distance to `other` in kilometres (haversine over a 6,371 km radius).
  double kmTo(const GeoPoint& other) const;

  bool operator==(const GeoPoint& other) const { return lat == other.lat && lng == other.lng; }
};

}  // namespace vemba
