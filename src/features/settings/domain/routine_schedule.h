#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace vemba {

// Weekdays are ISO numbers, 1 Monday to 7 Sunday (cron text writes Sunday as 0). A routine's schedule
// is five fields: minute, hour, "*", "*" and the days ("*" or a comma-separated list).

struct CronTime {
  QSet<int> days;
  int hour = 0;
  int minute = 0;
  bool operator==(const CronTime&) const = default;
};

// The schedule text for a time and a set of days; no days, or all seven, write "*". Days outside
// 1..7 are dropped.
QString cronFor(int hour, int minute, const QSet<int>& days);
// The days and time of a schedule of that shape, or nothing.
std::optional<CronTime> cronTime(const QString& text);
// "Every day at 8:00 AM", "Weekdays at 12:05 PM", "Mon, Sun at 7:30 AM"; the text itself when it
// cannot be read.
QString describeCron(const QString& text);

// The examples the routine form and the empty routines page cycle through, as hints.
struct RoutineExample {
  QString name;
  QString instruction;
};
// The example for a counter (it wraps).
const RoutineExample& routineExample(int counter);

// What a new routine starts with when a suggestion opens the form; every field optional.
struct RoutinePrefill {
  std::optional<QString> connectionId;
  std::optional<QSet<int>> days;
  std::optional<int> hour;
  std::optional<QString> instruction;
  std::optional<int> minute;
  std::optional<QString> name;
};

}  // namespace vemba
