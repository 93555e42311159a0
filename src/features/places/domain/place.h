#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

#include "core/utils/json.h"
#include "core/widgets/vault_components.h"

namespace vemba {

// A saved place as the service keeps it; made only by tryParse, so id and label are never empty and
// the coordinates are both there or both missing.
struct Place {
  QString id;
  QString label;
  QString emoji;  // may be empty: shown as "📍"
  QString address;
  QString area;
  QString city;
  QString note;
  bool isDefault = false;
  std::optional<QDateTime> createdAt;
  std::optional<double> lat;
  std::optional<double> lng;
  // The map search's id of the place, when it was pinned from a search result.
  std::optional<QString> placeId;

  // Nothing for a value that is not an object, or without an id or a label.
  static std::optional<Place> tryParse(const Json& value);
  // Area and city, the non-empty ones, joined with ", ".
  QString areaLine() const;
  PlaceLabel asLabel() const;

  bool operator==(const Place&) const = default;
};

inline const QString kPlacePin = QStringLiteral("📍");

// A place as the user edits it.
struct PlaceDraft {
  QString emoji;
  QString label;
  QString address;
  QString area;
  QString city;
  QString note;
  bool isDefault = false;
  std::optional<double> lat;
  std::optional<double> lng;
  std::optional<QString> placeId;

  // A label that is not blank and an address of at least 3 characters (UTF-16 units), both trimmed.
  bool isValid() const;
  // All ten keys, every time: texts trimmed, "📍" for a blank emoji, JSON null for what is not set.
  Json toJson() const;

  bool operator==(const PlaceDraft&) const = default;
};

// Defaults first, then the others; each group in the order it had.
QList<Place> sortedPlaces(QList<Place> places);
// The query (trimmed, any case) in the label, address, area, city or note; an empty query matches all.
bool placeMatches(const Place& place, const QString& query);
// The address with the area and city after it, each left out when empty or already in the address.
QString fullAddressLine(const Place& place);
// "Default" for a default place and the trimmed note, the non-empty ones joined with " · ".
QString placeMetaLine(const Place& place);

}  // namespace vemba
