#pragma once

#include <QString>

#include <optional>

#include "core/utils/json.h"
#include "features/location/domain/geo_point.h"

namespace vemba {

// The named area the service reported for a shared fix.
struct LivePlace {
  QString label;  // trimmed, may be empty
  QString city;   // trimmed, may be empty
  // The service's name for the area is out of date.
  bool stale = false;
  // The fix it was reported for; set by the app, never read from the reply.
  std::optional<GeoPoint> point;

  bool isUsable() const { return !label.trimmed().isEmpty() && !stale; }
  // Nothing unless "hasLocation" is true.
  static std::optional<LivePlace> fromJson(const Json& json);
  LivePlace reportedFrom(const GeoPoint& fix) const;

  bool operator==(const LivePlace&) const = default;
};

// One result of the service's place search; every text is empty when missing.
struct PlaceSuggestion {
  QString placeId;
  QString description;
  QString mainText;
  QString secondaryText;

  static PlaceSuggestion fromJson(const Json& json);
  bool operator==(const PlaceSuggestion&) const = default;
};

// A looked-up place.
struct PlaceDetails {
  QString placeId;
  QString address;
  double lat = 0;
  double lng = 0;
  QString area;
  QString city;

  // Nothing unless both "lat" and "lng" are numbers: coordinates given as text are not trusted.
  static std::optional<PlaceDetails> fromJson(const Json& json);
  bool operator==(const PlaceDetails&) const = default;
};

}  // namespace vemba
