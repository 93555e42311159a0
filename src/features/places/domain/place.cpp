/*
 * Converts places between JSON and the app's types and derives the texts, order and search matches
 * shown for them. tryParse() trims the main texts on the way in and PlaceDraft::toJson() trims
 * them on the way out. The free functions work on values already parsed and change none of their
 * callers' data.
 */
#include "features/places/domain/place.h"

#include <QStringList>

#include <algorithm>

#include "core/utils/json_helpers.h"

namespace vemba {
namespace {

std::string placeText(const QString& value) { return value.toStdString(); }

}  // namespace

std::optional<Place> Place::tryParse(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  Place place;
  place.id = readString(value, "id").trimmed();
  place.label = readString(value, "label").trimmed();
  // Tested after trimming, so an id or label made only of spaces is refused as well.
  if (place.id.isEmpty() || place.label.isEmpty()) return std::nullopt;
  place.emoji = readString(value, "emoji").trimmed();
  place.address = readString(value, "address").trimmed();
  place.area = readString(value, "area").trimmed();
  place.city = readString(value, "city").trimmed();
  place.note = readString(value, "note").trimmed();
  place.isDefault = readBool(value, "isDefault");
  place.createdAt = readDateOrNull(value, "createdAt");
  const auto lat = value.find("lat");
  const auto lng = value.find("lng");
  // Half a pair is no position: with a numeric lat and a null lng, both stay unset.
  if (lat != value.end() && lng != value.end() && lat->is_number() && lng->is_number()) {
    place.lat = lat->get<double>();
    place.lng = lng->get<double>();
  }
  place.placeId = readStringOrNull(value, "placeId");
  return place;
}

QString Place::areaLine() const {
  QStringList parts;
  if (!area.isEmpty()) parts.append(area);
  if (!city.isEmpty()) parts.append(city);
  return parts.join(QStringLiteral(", "));
}

PlaceLabel Place::asLabel() const {
  const QString line = areaLine();
  // The empty area line becomes nullopt, so the label carries either real text or nothing.
  return PlaceLabel{emoji.isEmpty() ? kPlacePin : emoji, label,
                    line.isEmpty() ? std::nullopt : std::optional<QString>(line)};
}

// An address of " 12 " trims to 2 characters and fails; "12A" passes. toJson() does not check this
// itself.
bool PlaceDraft::isValid() const { return !label.trimmed().isEmpty() && address.trimmed().size() >= 3; }

Json PlaceDraft::toJson() const {
  const QString shownEmoji = emoji.trimmed().isEmpty() ? kPlacePin : emoji.trimmed();
  Json out{{"emoji", placeText(shownEmoji)},
           {"label", placeText(label.trimmed())},
           {"address", placeText(address.trimmed())},
           {"area", placeText(area.trimmed())},
           {"city", placeText(city.trimmed())},
           {"note", placeText(note.trimmed())},
           {"isDefault", isDefault}};
  out["lat"] = lat ? Json(*lat) : Json(nullptr);
  out["lng"] = lng ? Json(*lng) : Json(nullptr);
  out["placeId"] = placeId ? Json(placeText(*placeId)) : Json(nullptr);
  return out;
}

QList<Place> sortedPlaces(QList<Place> places) {
  // The stable form keeps the order within each group: with B and D as defaults, A, B, C, D
  // becomes B, D, A, C. The list is a by-value parameter, so the caller's own order stays.
  std::stable_partition(places.begin(), places.end(), [](const Place& p) { return p.isDefault; });
  return places;
}

bool placeMatches(const Place& place, const QString& query) {
  const QString wanted = query.trimmed().toLower();
  if (wanted.isEmpty()) return true;
  // Each field is searched on its own, so a query that runs from the area into the city finds
  // nothing unless one field holds all of it.
  for (const QString* field : {&place.label, &place.address, &place.area, &place.city, &place.note})
    if (field->toLower().contains(wanted)) return true;
  return false;
}

QString fullAddressLine(const Place& place) {
  const QString address = place.address.trimmed();
  const QString lower = address.toLower();
  QStringList parts;
  if (!address.isEmpty()) parts.append(address);
  // The address "12 Hill Road, Bandra" with area "bandra" and city "Mumbai" gives "12 Hill Road,
  // Bandra, Mumbai": the area is already there in another case.
  for (const QString& extra : {place.area.trimmed(), place.city.trimmed()})
    if (!extra.isEmpty() && !lower.contains(extra.toLower())) parts.append(extra);
  return parts.join(QStringLiteral(", "));
}

QString placeMetaLine(const Place& place) {
  QStringList parts;
  if (place.isDefault) parts.append(QStringLiteral("Default"));
  if (!place.note.trimmed().isEmpty()) parts.append(place.note.trimmed());
  return parts.join(QStringLiteral(" · "));
}

}  // namespace vemba
