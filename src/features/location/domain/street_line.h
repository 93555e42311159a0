#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace vemba {

// One result of reverse geocoding, as much of it as the street line reads.
struct Placemark {
  QString name;
  QString street;  // the whole street line
  QString houseNumber;
  QString streetName;
};

// The one-line street description of the first placemark that gives any part: its name, its street
// line and its house number with street name, each kept unless a part already holds it or it is a plus
// code, and replacing the parts it holds itself; joined with ", ". Nothing when no placemark gives one.
std::optional<QString> streetFrom(const QList<Placemark>& placemarks);

}  // namespace vemba
