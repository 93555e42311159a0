/*
 * Checks the schedule helpers behind the routine form: an hour, a minute and a set of days become
 * a cron string, such a string is read back, and it is worded for people. Day sets count Monday as
 * 1 to Sunday as 7, while the written cron has Sunday as 0, so {6, 7} becomes 0,6.
 */
#include <gtest/gtest.h>

#include "features/settings/domain/routine_schedule.h"

namespace vemba {
namespace {

// Days outside 1 to 7 are dropped: {0, 8, 2} leaves 2, and {0, 8} leaves nothing, which is written
// as * just like a full week.
TEST(RoutineSchedule, CronForWritesMinuteHourAndSortedDays) {
  const struct {
    int hour, minute;
    QSet<int> days;
    const char* cron;
  } cases[] = {
      {8, 0, {1, 2, 3, 4, 5, 6, 7}, "0 8 * * *"},
      {8, 0, {}, "0 8 * * *"},
      {7, 30, {5, 1, 3}, "30 7 * * 1,3,5"},
      {9, 5, {6, 7}, "5 9 * * 0,6"},
      {23, 59, {0, 8, 2}, "59 23 * * 2"},
      {6, 0, {0, 8}, "0 6 * * *"},
  };
  for (const auto& c : cases) EXPECT_EQ(cronFor(c.hour, c.minute, c.days), QString(c.cron)) << c.cron;
}

// Reading accepts spare spaces, ranges and both 0 and 7 for Sunday. A backward range, an empty
// list item or a fixed day of the month gives nullopt.
TEST(RoutineSchedule, CronTimeReadsOnlyTheFormsShape) {
  const QSet<int> week{1, 2, 3, 4, 5, 6, 7};
  const struct {
    const char* text;
    std::optional<CronTime> read;
  } cases[] = {
      {"0 8 * * *", CronTime{week, 8, 0}},
      {"  30   7 * *  1-5 ", CronTime{{1, 2, 3, 4, 5}, 7, 30}},
      {"0 9 * * 0-6", CronTime{week, 9, 0}},
      {"0 9 * * 0,6", CronTime{{6, 7}, 9, 0}},
      {"0 9 * * 7", CronTime{{7}, 9, 0}},
      {"0 9 * * 0", CronTime{{7}, 9, 0}},
      {"0 9 * * 5-3", std::nullopt},
      {"0 9 * * 8", std::nullopt},
      {"0 9 * * 1-2-3", std::nullopt},
      {"0 9 * * 1,,3", std::nullopt},
      {"0 9 * * mon", std::nullopt},
      {"60 9 * * *", std::nullopt},
      {"0 24 * * *", std::nullopt},
      {"0 12 1 * *", std::nullopt},
      {"0 12 * 1 *", std::nullopt},
      {"0 12 * *", std::nullopt},
      {"0 12 * * * *", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(cronTime(QString::fromUtf8(c.text)), c.read) << c.text;
}

// Hour 0 reads as 12 AM and hour 13 as 1 PM. Text outside the form's shape comes back unchanged.
TEST(RoutineSchedule, DescribeCronSaysDaysThenA12HourTime) {
  const std::pair<const char*, const char*> cases[] = {
      {"0 8 * * *", "Every day at 8:00 AM"},
      {"5 12 * * 1-5", "Weekdays at 12:05 PM"},
      {"30 7 * * 1,0", "Mon, Sun at 7:30 AM"},
      {"0 0 * * 0", "Every Sunday at 12:00 AM"},
      {"0 0 * * *", "Every day at 12:00 AM"},
      {"30 12 * * 6,0", "Weekends at 12:30 PM"},
      {"0 9 * * 3", "Every Wednesday at 9:00 AM"},
      {"0 18 * * 0", "Every Sunday at 6:00 PM"},
      {"5 21 * * 1,3", "Mon, Wed at 9:05 PM"},
      {"0 0 * * 6,7", "Weekends at 12:00 AM"},
      {"0 13 * * 1,2,3,4,5,6", "Mon, Tue, Wed, Thu, Fri, Sat at 1:00 PM"},
      {"0 12 1 * *", "0 12 1 * *"},
      {"every morning", "every morning"},
  };
  for (const auto& [cron, text] : cases) EXPECT_EQ(describeCron(QString::fromUtf8(cron)), QString::fromUtf8(text)) << cron;
}

// Index 5 must give Diet Coke, the example the empty routines page shows at counter 1.
TEST(RoutineSchedule, ExamplesCycleInOrder) {
  EXPECT_EQ(routineExample(0).name, "Call mom");
  EXPECT_EQ(routineExample(3).instruction, "Summarise today's calendar and unread email");
  EXPECT_EQ(routineExample(5).name, "Diet Coke");
}

}  // namespace
}  // namespace vemba
