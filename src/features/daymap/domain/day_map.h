#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

#include "core/utils/json.h"

namespace vemba {

enum class DayItemKind { event, routine, free };
enum class DayCertainty { fixed, flexible, tentative };

// By wire value, case-sensitive; anything else reads as event / fixed.
DayItemKind parseDayItemKind(const QString& text);
DayCertainty parseDayCertainty(const QString& text);

struct DayItem {
  DayItemKind kind = DayItemKind::event;
  QString title;
  QDateTime start;
  QDateTime end;  // never before start
  std::optional<QString> location;
  std::optional<QString> source;
  DayCertainty certainty = DayCertainty::fixed;

  // Nothing without a start, or without a title on an item that is not free.
  static std::optional<DayItem> tryParse(const Json& json);
  bool operator==(const DayItem&) const = default;
};

// One day as the server composes it: a summary and the items by start.
struct DayMap {
  QString summary;
  QList<DayItem> items;
  bool calendarConnected = true;

  // A reply that is not an object is an empty day (calendar connected).
  static DayMap fromJson(const Json& json, const QString& date);
  // Whether any item is not a free stretch.
  bool hasFixed() const;
  bool operator==(const DayMap&) const = default;
};

// The date's own year (4 digits), month and day joined by hyphens: 2025-03-07.
QString isoDate(const QDate& date);
// Whole calendar days from today to date, whatever daylight saving does.
int dayOffset(const QDate& date, const QDate& today);
// "Today, Friday 7 March"; "Tomorrow, " / "Yesterday, " / nothing before the weekday.
QString dayTitle(const QDate& date, const QDate& today);
// The local time on the 12-hour clock: "9:05 PM".
QString clock12(const QDateTime& time);
// What the date picker offers: 1 January of last year to 1 January of the year after next.
struct DateRange {
  QDate first;
  QDate last;
  QDate clamp(const QDate& date) const;
};
DateRange pickerRange(const QDate& today);

}  // namespace vemba
