/*
 * Reduces reverse-geocoding results to one line by offering a placemark's texts in turn to a list
 * that refuses blanks, plus codes and repeats. Later placemarks are read only while the earlier
 * ones gave no part.
 */
#include "features/location/domain/street_line.h"

#include <QRegularExpression>
#include <QStringList>

namespace vemba {
namespace {

bool isPlusCode(const QString& text) {
  // The whole text must be a code: "9G8F+6X" is dropped, "9G8F+6X Town" is kept.
  static const QRegularExpression code(QStringLiteral("^[23456789CFGHJMPQRVWX]{4,8}\\+[23456789CFGHJMPQRVWX]*$"));
  return code.match(text).hasMatch();
}

void offer(QStringList& parts, const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty() || isPlusCode(trimmed)) return;
  const QString lower = trimmed.toLower();
  for (const QString& part : parts)
    if (part.toLower().contains(lower)) return;
  // With "Main St" in the list, "12 main st" removes it and takes its place; case is ignored.
  parts.removeIf([&lower](const QString& part) { return lower.contains(part.toLower()); });
  parts.append(trimmed);
}

}  // namespace

std::optional<QString> streetFrom(const QList<Placemark>& placemarks) {
  for (const Placemark& mark : placemarks) {
    QStringList parts;
    offer(parts, mark.name);
    offer(parts, mark.street);
    QStringList numbered;
    if (!mark.houseNumber.trimmed().isEmpty()) numbered.append(mark.houseNumber);
    if (!mark.streetName.trimmed().isEmpty()) numbered.append(mark.streetName);
    offer(parts, numbered.join(u' '));
    if (!parts.isEmpty()) return parts.join(QStringLiteral(", "));
  }
  return std::nullopt;
}

}  // namespace vemba
