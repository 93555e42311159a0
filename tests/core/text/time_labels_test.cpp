/*
 * Runs the label functions shortTime, dateTimeLabel, clockLabel, ageLabel and receivedLabel
 * through one table of cases. A row pairs a function with a fixed "now", the time to describe and
 * the exact text expected. The loop puts "now" into a FakeClock before calling the function, since
 * the functions take only the time and have to find the present themselves. The expected texts
 * depend on the process's local time zone, and the daylight-saving rows hold only where the clocks
 * change on the dates they use.
 */
#include "core/text/time_labels.h"

#include <gtest/gtest.h>

#include "support/fake_clock.h"

namespace vemba {
namespace {

// Qt::LocalTime ties the value to the process's zone, so the same arguments name another instant
// if the tests run elsewhere.
QDateTime local(int y, int mo, int d, int h, int mi, int s = 0) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime);
}

using Label = QString (*)(const QDateTime&);

}  // namespace

// The test run's zone is Europe/Berlin: clocks spring forward on 30 March 2025 (a 23-hour day)
// and fall back on 26 October 2025 (a 25-hour day).
TEST(TimeLabels, Table) {
  const QDateTime wed = local(2025, 6, 11, 10, 0);  // Wednesday
  // ageLabel goes by elapsed time below a day: 23h59m before Wednesday 10:00 is Tuesday 10:01, yet
  // it reads "23h ago". Beyond that it counts calendar days: 29 March 00:10 to 31 March 00:30 is
  // 47h20m of real time, since an hour is skipped, and still gives "2d ago". On 26 October, 00:10
  // to 23:40 is 24h30m because an hour repeats, hence "Yesterday" within one date.
  const struct {
    const char* what;
    Label label;
    QDateTime now;
    QDateTime time;
    const char* expected;
  } cases[] = {
      {"short: today", shortTime, wed, local(2025, 6, 11, 9, 5), "09:05"},
      {"short: a future day", shortTime, wed, local(2025, 6, 13, 9, 5), "09:05"},
      {"short: 23:59 yesterday seen at 00:01", shortTime, local(2025, 6, 11, 0, 1), local(2025, 6, 10, 23, 59),
       "Yesterday"},
      {"short: two days ago", shortTime, wed, local(2025, 6, 9, 12, 0), "Mon"},
      {"short: six days ago", shortTime, wed, local(2025, 6, 5, 12, 0), "Thu"},
      {"short: eight days ago, no year", shortTime, wed, local(2025, 6, 3, 12, 0), "3 Jun"},
      {"short: a UTC time is shown in local time", shortTime, wed, QDateTime(QDate(2025, 6, 11), QTime(7, 30), Qt::UTC),
       "09:30"},
      {"dateTime", dateTimeLabel, wed, local(2024, 12, 1, 7, 3), "1 Dec, 07:03"},
      {"clock: today", clockLabel, wed, local(2025, 6, 11, 9, 5), "09:05"},
      {"clock: yesterday", clockLabel, wed, local(2025, 6, 10, 9, 5), "10 Jun · 09:05"},
      {"clock: same day a year ago", clockLabel, wed, local(2024, 6, 11, 9, 5), "11 Jun · 09:05"},
      {"age: 59 seconds", ageLabel, wed, wed.addSecs(-59), "Just now"},
      {"age: in the future", ageLabel, wed, wed.addSecs(600), "Just now"},
      {"age: 90 seconds", ageLabel, wed, wed.addSecs(-90), "1m ago"},
      {"age: 59 minutes", ageLabel, wed, wed.addSecs(-59 * 60), "59m ago"},
      {"age: 23h59m", ageLabel, wed, wed.addSecs(-(23 * 3600 + 59 * 60)), "23h ago"},
      {"age: 25 hours, the day before", ageLabel, wed, wed.addSecs(-25 * 3600), "Yesterday"},
      {"age: three days", ageLabel, wed, wed.addDays(-3), "3d ago"},
      {"age: seven days", ageLabel, wed, wed.addDays(-7), "4 Jun"},
      {"received: today", receivedLabel, wed, local(2025, 6, 11, 0, 0), "Today, 00:00"},
      {"received: yesterday", receivedLabel, wed, local(2025, 6, 10, 23, 59), "Yesterday, 23:59"},
      {"received: older", receivedLabel, wed, local(2025, 6, 9, 8, 0), "9 Jun, 08:00"},
      {"received: a future day", receivedLabel, wed, local(2025, 6, 12, 8, 0), "12 Jun, 08:00"},
      // Daylight saving: the days are counted on the calendar, not as 24-hour spans.
      {"DST short: spring-forward night", shortTime, local(2025, 3, 31, 0, 1), local(2025, 3, 30, 0, 30), "Yesterday"},
      {"DST short: two days across it", shortTime, local(2025, 3, 31, 0, 1), local(2025, 3, 29, 1, 0), "Sat"},
      {"DST received: spring-forward night", receivedLabel, local(2025, 3, 31, 0, 30), local(2025, 3, 30, 0, 10),
       "Yesterday, 00:10"},
      {"DST age: two days across it", ageLabel, local(2025, 3, 31, 0, 30), local(2025, 3, 29, 0, 10), "2d ago"},
      {"DST received: fall-back day is today", receivedLabel, local(2025, 10, 26, 23, 30), local(2025, 10, 26, 0, 10),
       "Today, 00:10"},
      {"DST age: 24h30m on a 25-hour day", ageLabel, local(2025, 10, 26, 23, 40), local(2025, 10, 26, 0, 10),
       "Yesterday"},
  };
  for (const auto& c : cases) {
    // Built anew per row, so that one row's "now" does not carry over into the next.
    FakeClock clock(c.now);
    // fromUtf8 is needed for the "·" in the clock rows, which is not ASCII.
    EXPECT_EQ(c.label(c.time), QString::fromUtf8(c.expected)) << c.what;
  }
}

}  // namespace vemba
