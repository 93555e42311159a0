/*
 * Formats a moment as a short English label in local time. Labels that depend on today take both
 * the converted time and one reading of the clock from moments(), so all comparisons within a
 * label use the same now. The wording then follows the distance in calendar days, except that
 * ageLabel goes by elapsed milliseconds for the first 24 hours.
 */
#include "core/text/time_labels.h"

#include <array>

#include "core/async/clock.h"

namespace vemba {
namespace {

// month() and dayOfWeek() count from 1, Monday being 1, so both tables are read at the value minus
// 1; the date must be valid.
constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<const char*, 7> kWeekdays = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

QString hhmm(const QDateTime& local) {
  return QStringLiteral("%1:%2")
      .arg(local.time().hour(), 2, 10, QLatin1Char('0'))
      .arg(local.time().minute(), 2, 10, QLatin1Char('0'));
}

QString dayMonth(const QDateTime& local) {
  return QStringLiteral("%1 %2").arg(local.date().day()).arg(QLatin1String(kMonths[local.date().month() - 1]));
}

QString weekday(const QDateTime& local) { return QLatin1String(kWeekdays[local.date().dayOfWeek() - 1]); }

struct Moments {
  QDateTime time;  // local
  QDateTime now;   // local
  // Calendar days from the time's date to today's; negative for a future day.
  qint64 days() const { return time.date().daysTo(now.date()); }
};

Moments moments(const QDateTime& time) { return {time.toLocalTime(), Clock::current().now().toLocalTime()}; }

}  // namespace

QString shortTime(const QDateTime& time) {
  const auto m = moments(time);
  const qint64 d = m.days();
  if (d < 1) return hhmm(m.time);
  if (d == 1) return QStringLiteral("Yesterday");
  // Stops at 6 because a day 7 days back has the same weekday name as today.
  if (d <= 6) return weekday(m.time);
  return dayMonth(m.time);
}

QString dateTimeLabel(const QDateTime& time) {
  const QDateTime local = time.toLocalTime();
  return dayMonth(local) + QStringLiteral(", ") + hhmm(local);
}

QString clockLabel(const QDateTime& time) {
  const auto m = moments(time);
  if (m.time.date() == m.now.date()) return hhmm(m.time);
  return dayMonth(m.time) + QStringLiteral(" · ") + hhmm(m.time);
}

QString ageLabel(const QDateTime& time) {
  const auto m = moments(time);
  const qint64 ageMs = m.time.msecsTo(m.now);
  // A time in the future has a negative age and lands here too.
  if (ageMs < 60'000) return QStringLiteral("Just now");
  if (ageMs < 3'600'000) return QStringLiteral("%1m ago").arg(ageMs / 60'000);
  if (ageMs < 86'400'000) return QStringLiteral("%1h ago").arg(ageMs / 3'600'000);
  // Monday 09:00 seen on Wednesday at 08:00 is 47 hours old but 2 calendar days back, so it gives
  // "2d ago".
  const qint64 d = m.days();
  // On a 25-hour day an age of 24 hours can fall within one date, so 0 is taken here as well.
  if (d <= 1) return QStringLiteral("Yesterday");
  if (d <= 6) return QStringLiteral("%1d ago").arg(d);
  return dayMonth(m.time);
}

QString receivedLabel(const QDateTime& time) {
  const auto m = moments(time);
  const qint64 d = m.days();
  if (d == 0) return QStringLiteral("Today, ") + hhmm(m.time);
  if (d == 1) return QStringLiteral("Yesterday, ") + hhmm(m.time);
  return dayMonth(m.time) + QStringLiteral(", ") + hhmm(m.time);
}

}  // namespace vemba
