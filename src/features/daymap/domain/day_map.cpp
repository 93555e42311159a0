/*
 * Turns the JSON of a day's schedule into sorted items and supplies the date texts and ranges
 * around it. DayMap::fromJson passes each list entry to DayItem::tryParse, drops those it rejects
 * and sorts the rest by start. A reply that is no object gives an empty day. The day helpers take
 * today as an argument instead of reading the clock, so their results depend on the input alone.
 */
#include "features/daymap/domain/day_map.h"


#include <algorithm>

#include "core/utils/json_helpers.h"

namespace vemba {

namespace {

const char* const kWeekdays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

std::optional<QString> blankless(const Json& json, std::string_view key) {
  const QString text = readString(json, key).trimmed();
  if (text.isEmpty()) return std::nullopt;
  return text;
}

}  // namespace

// An unknown or missing kind counts as an event, which then needs a title to be kept.
DayItemKind parseDayItemKind(const QString& text) {
  if (text == u"routine") return DayItemKind::routine;
  if (text == u"free") return DayItemKind::free;
  return DayItemKind::event;
}

DayCertainty parseDayCertainty(const QString& text) {
  if (text == u"flexible") return DayCertainty::flexible;
  if (text == u"tentative") return DayCertainty::tentative;
  return DayCertainty::fixed;
}

std::optional<DayItem> DayItem::tryParse(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  DayItem item;
  item.kind = parseDayItemKind(readString(json, "kind"));
  item.title = readString(json, "title").trimmed();
  const std::optional<QDateTime> start = readDateOrNull(json, "start");
  if (!start) return std::nullopt;
  // Only free time may come without a title; it gets a default one below.
  if (item.title.isEmpty() && item.kind != DayItemKind::free) return std::nullopt;
  item.start = *start;
  const std::optional<QDateTime> end = readDateOrNull(json, "end");
  // A missing end, or one before the start, becomes the start, so end is never earlier than start:
  // 10:00 to 09:00 is kept as 10:00 to 10:00.
  item.end = end && *end >= *start ? *end : *start;
  item.location = blankless(json, "location");
  item.source = blankless(json, "source");
  item.certainty = parseDayCertainty(readString(json, "certainty"));
  if (item.kind == DayItemKind::free && item.title.isEmpty()) item.title = QStringLiteral("You're free");
  return item;
}

DayMap DayMap::fromJson(const Json& json, const QString& date) {
  (void)date;  // the reply's own date is not kept
  DayMap day;
  if (!json.is_object()) return day;
  for (const Json& entry : asJsonList(json.contains("items") ? json.at("items") : Json()))
    if (std::optional<DayItem> item = DayItem::tryParse(entry)) day.items.append(*item);
  // Stable, so items that start together keep the order of the reply.
  std::stable_sort(day.items.begin(), day.items.end(),
                   [](const DayItem& a, const DayItem& b) { return a.start < b.start; });
  day.summary = readString(json, "summary").trimmed();
  day.calendarConnected = readBool(json, "calendarConnected", true);
  return day;
}

// True for anything that isn't free time; an item's certainty plays no part.
bool DayMap::hasFixed() const {
  return std::any_of(items.begin(), items.end(), [](const DayItem& i) { return i.kind != DayItemKind::free; });
}

QString isoDate(const QDate& date) {
  return QStringLiteral("%1-%2-%3")
      .arg(date.year(), 4, 10, QLatin1Char('0'))
      .arg(date.month(), 2, 10, QLatin1Char('0'))
      .arg(date.day(), 2, 10, QLatin1Char('0'));
}

int dayOffset(const QDate& date, const QDate& today) {
  // Midnights in UTC are exactly 24 hours apart. In local time a 23 hour day at a clock change
  // would divide down to 0 instead of 1.
  const QDateTime a(date, QTime(0, 0), Qt::UTC);
  const QDateTime b(today, QTime(0, 0), Qt::UTC);
  return int(b.msecsTo(a) / 86'400'000);
}

QString dayTitle(const QDate& date, const QDate& today) {
  QString prefix;
  switch (dayOffset(date, today)) {
    case 0: prefix = QStringLiteral("Today, "); break;
    case 1: prefix = QStringLiteral("Tomorrow, "); break;
    case -1: prefix = QStringLiteral("Yesterday, "); break;
    default: break;
  }
  // dayOfWeek runs from 1 for Monday to 7 for Sunday and months from 1, hence the minus one; the
  // date has to be valid for both lookups.
  return prefix + QString::fromLatin1(kWeekdays[date.dayOfWeek() - 1]) + u' ' + QString::number(date.day()) + u' ' +
         QString::fromLatin1(kMonths[date.month() - 1]);
}

QString clock12(const QDateTime& time) {
  const QTime local = time.toLocalTime().time();
  // Hours 0 and 12 both read as 12: 00:05 gives "12:05 AM" and 13:05 gives "1:05 PM".
  const int hour = local.hour() % 12 == 0 ? 12 : local.hour() % 12;
  return QStringLiteral("%1:%2 %3")
      .arg(hour)
      .arg(local.minute(), 2, 10, QLatin1Char('0'))
      .arg(local.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

// Both ends belong to the range, and first must not be after last, as std::clamp requires.
QDate DateRange::clamp(const QDate& date) const { return std::clamp(date, first, last); }

// For a today in 2024 this runs from 1 January 2023 to 1 January 2026, so the final year adds just
// its first day.
DateRange pickerRange(const QDate& today) {
  return DateRange{QDate(today.year() - 1, 1, 1), QDate(today.year() + 2, 1, 1)};
}

}  // namespace vemba
