/*
 * Builds place values from the service's JSON. An area needs its flag and a looked-up place its
 * coordinates, otherwise there is no value; a suggestion is built in any case. A parsed area
 * carries no point until reportedFrom() returns a copy that does.
 */
#include "features/location/domain/live_place.h"

#include "core/utils/json_helpers.h"

namespace vemba {

std::optional<LivePlace> LivePlace::fromJson(const Json& json) {
  if (!readBool(json, "hasLocation")) return std::nullopt;
  LivePlace place;
  // A label of spaces only becomes empty here, and isUsable() then rejects the place.
  place.label = readString(json, "label").trimmed();
  place.city = readString(json, "city").trimmed();
  place.stale = readBool(json, "stale");
  return place;
}

LivePlace LivePlace::reportedFrom(const GeoPoint& fix) const {
  LivePlace out = *this;
  out.point = fix;
  return out;
}

PlaceSuggestion PlaceSuggestion::fromJson(const Json& json) {
  return {readString(json, "placeId"), readString(json, "description"), readString(json, "mainText"),
          readString(json, "secondaryText")};
}

std::optional<PlaceDetails> PlaceDetails::fromJson(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  const auto lat = json.find("lat");
  const auto lng = json.find("lng");
  // Whole numbers pass as well: "lat": 52 is read as 52.0, but "lat": "52" gives nothing.
  if (lat == json.end() || lng == json.end() || !lat->is_number() || !lng->is_number()) return std::nullopt;
  PlaceDetails out;
  out.placeId = readString(json, "placeId");
  out.address = readString(json, "address");
  out.lat = lat->get<double>();
  out.lng = lng->get<double>();
  out.area = readString(json, "area");
  out.city = readString(json, "city");
  return out;
}

}  // namespace vemba
