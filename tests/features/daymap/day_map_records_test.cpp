/*
 * Checks the plain values behind the day map, with no window, clock or network. JSON is read into
 * a day and its items, and the results are compared with the fallbacks for odd input. The helpers
 * that turn dates and items into headings, clock text, picker limits and timeline looks are then
 * called directly. "Today" is passed in as an argument, so no result depends on when the tests
 * run.
 */
#include <gtest/gtest.h>

#include "core/utils/json_helpers.h"
#include "features/daymap/domain/day_map.h"
#include "features/daymap/presentation/timeline.h"
#include "support/know_you_backend.h"

namespace vemba {
namespace {

// Gives a QDateTime in the machine's own time zone, so the hour and minute given here are the ones
// the labels print, whatever zone the tests run in.
QDateTime local(int y, int m, int d, int h, int min) { return QDateTime(QDate(y, m, d), QTime(h, min)); }

TEST(DayMapRecords, AMixedDayKeepsUsableItemsByStartWithTheirRules) {
  const QDate date(2025, 6, 11);
  const DayMap day = DayMap::fromJson(KnowYouBackend::mixedDay(date), QStringLiteral("2025-06-11"));
  EXPECT_EQ(day.summary, "A full morning, then room to breathe.");
  EXPECT_TRUE(day.calendarConnected) << "the text \"false\" counts as absent";
  QStringList titles;
  for (const DayItem& i : day.items) titles.append(i.title);
  EXPECT_EQ(titles, (QStringList{"Gym", "Standup", "You're free", "Lunch with Meera", "Quiet afternoon", "Call Mom",
                                 "Dinner plan"}))
      << "no title on an event, no start, not an object: dropped";
  // Items are read by their place in the title list above: 0 is Gym, 3 Lunch with Meera, 5 Call
  // Mom, 6 Dinner plan. A change to the mixed day moves these numbers.
  const DayItem& gym = day.items[0];
  EXPECT_EQ(gym.kind, DayItemKind::routine);
  EXPECT_EQ(gym.certainty, DayCertainty::flexible);
  EXPECT_EQ(gym.source, "Your routine");
  EXPECT_EQ(day.items[3].location, "Toit, Indiranagar");
  EXPECT_EQ(day.items[3].certainty, DayCertainty::tentative);
  const DayItem& call = day.items[5];
  EXPECT_EQ(call.end, call.start) << "an end before its start ends at the start";
  EXPECT_FALSE(call.location) << "a blank location is none";
  const DayItem& dinner = day.items[6];
  // Wire values match by exact case. An unknown kind falls back to event and an unknown certainty
  // to fixed, so this item counts as settled although its text says "Tentative".
  EXPECT_EQ(dinner.kind, DayItemKind::event) << "\"Event\" is no wire value";
  EXPECT_EQ(dinner.certainty, DayCertainty::fixed) << "\"Tentative\" is no wire value";
  EXPECT_TRUE(day.hasFixed());
}

TEST(DayMapRecords, ItemsAndRepliesReadAsTheTablesSay) {
  const std::string start = "2025-06-11T08:00:00Z";
  EXPECT_EQ(DayItem::tryParse(Json{{"kind", "free"}, {"title", " Nap "}, {"start", start}})->title, "Nap");
  EXPECT_EQ(DayItem::tryParse(Json{{"kind", "free"}, {"start", start}})->title, "You're free");
  // Only a free stretch has a default title; an event without one is rejected.
  EXPECT_FALSE(DayItem::tryParse(Json{{"kind", "event"}, {"start", start}}));
  EXPECT_FALSE(DayItem::tryParse(Json{{"title", "x"}, {"start", "yesterday"}}));
  // A start that cannot be read rejects the item, while an end that cannot be read only shrinks it
  // to its start.
  EXPECT_EQ(DayItem::tryParse(Json{{"title", "x"}, {"start", start}, {"end", "soon"}})->end, parseIsoDateTime(QString::fromStdString(start)));
  EXPECT_EQ(parseDayItemKind("routine"), DayItemKind::routine);
  EXPECT_EQ(parseDayItemKind("ROUTINE"), DayItemKind::event);
  EXPECT_EQ(parseDayCertainty("flexible"), DayCertainty::flexible);
  EXPECT_EQ(parseDayCertainty("Flexible"), DayCertainty::fixed);

  // An array, a text and null all give an empty day, with the calendar taken as connected. Only a
  // real boolean false, as further down, says otherwise.
  for (const Json& odd : {Json::array(), Json("day"), Json()}) {
    const DayMap day = DayMap::fromJson(odd, QStringLiteral("2025-06-11"));
    EXPECT_TRUE(day.items.isEmpty());
    EXPECT_TRUE(day.summary.isEmpty());
    EXPECT_TRUE(day.calendarConnected);
  }
  EXPECT_FALSE(DayMap::fromJson(Json{{"calendarConnected", false}}, "").calendarConnected);
  EXPECT_FALSE(DayMap::fromJson(KnowYouBackend::freeDay(QDate(2025, 6, 11)), "").hasFixed());
}

TEST(DayMapRecords, DatesClocksHeadingsAndOffsets) {
  EXPECT_EQ(isoDate(QDate(2025, 3, 7)), "2025-03-07");
  EXPECT_EQ(isoDate(QDate(987, 12, 31)), "0987-12-31");
  const struct {
    QDateTime time;
    QString text;
  } clocks[] = {{local(2025, 6, 11, 0, 0), "12:00 AM"}, {local(2025, 6, 11, 9, 5), "9:05 AM"},
                {local(2025, 6, 11, 12, 0), "12:00 PM"}, {local(2025, 6, 11, 21, 5), "9:05 PM"},
                {local(2025, 6, 11, 23, 59), "11:59 PM"}};
  // Hours 0 and 12 both print as 12, and 21 prints as 9 (21 - 12). The minute keeps two digits,
  // the hour has no leading zero.
  for (const auto& c : clocks) EXPECT_EQ(clock12(c.time), c.text);

  const QDate friday(2025, 3, 7);
  EXPECT_EQ(dayTitle(friday, friday), "Today, Friday 7 March");
  EXPECT_EQ(dayTitle(friday.addDays(1), friday), "Tomorrow, Saturday 8 March");
  EXPECT_EQ(dayTitle(friday.addDays(-1), friday), "Yesterday, Thursday 6 March");
  EXPECT_EQ(dayTitle(friday.addDays(2), friday), "Sunday 9 March");
  // Berlin moves its clocks on 30 March and 26 October 2025: still whole days.
  EXPECT_EQ(dayOffset(QDate(2025, 3, 31), QDate(2025, 3, 29)), 2);
  // The day comes first and the reference second, so an earlier day is negative. 30 March has 23
  // hours in Berlin, and -23 / 24 in whole numbers would be 0, not -1.
  EXPECT_EQ(dayOffset(QDate(2025, 3, 30), QDate(2025, 3, 31)), -1);
  EXPECT_EQ(dayOffset(QDate(2025, 10, 27), QDate(2025, 10, 25)), 2);
  EXPECT_EQ(dayTitle(QDate(2025, 3, 31), QDate(2025, 3, 30)), "Tomorrow, Monday 31 March");
  EXPECT_EQ(dayOffset(QDate(2026, 1, 1), QDate(2025, 12, 31)), 1);
}

TEST(DayMapRecords, ThePickerRangeFollowsTodaysYear) {
  const struct {
    QDate today;
    QDate first, last;
  } cases[] = {{QDate(2025, 12, 31), QDate(2024, 1, 1), QDate(2027, 1, 1)},
               {QDate(2026, 1, 1), QDate(2025, 1, 1), QDate(2028, 1, 1)}};
  // The range runs from 1 January of last year to 1 January two years ahead. One day later, on 1
  // January 2026, both ends move by a year.
  for (const auto& c : cases) {
    const DateRange range = pickerRange(c.today);
    EXPECT_EQ(range.first, c.first);
    EXPECT_EQ(range.last, c.last);
  }
  const DateRange range = pickerRange(QDate(2025, 12, 31));
  EXPECT_EQ(range.clamp(QDate(2030, 5, 5)), QDate(2027, 1, 1));
  EXPECT_EQ(range.clamp(QDate(2020, 5, 5)), QDate(2024, 1, 1));
  EXPECT_EQ(range.clamp(QDate(2025, 5, 5)), QDate(2025, 5, 5));
}

TEST(DayMapRecords, TimelineNodesAndTimeLabels) {
  DayItem item;
  item.start = local(2025, 6, 11, 9, 0);
  item.end = item.start;
  EXPECT_EQ(timeLabelFor(item), "9:00 AM");
  item.start = local(2025, 6, 11, 13, 30);
  item.end = local(2025, 6, 11, 14, 15);
  EXPECT_EQ(timeLabelFor(item), "1:30 PM \u2013 2:15 PM");
  const struct {
    DayItemKind kind;
    DayCertainty certainty;
    NodeStyle style;
  } nodes[] = {{DayItemKind::event, DayCertainty::fixed, NodeStyle::filled},
               {DayItemKind::routine, DayCertainty::flexible, NodeStyle::hollow},
               {DayItemKind::event, DayCertainty::tentative, NodeStyle::dashed},
               {DayItemKind::free, DayCertainty::tentative, NodeStyle::free}};
  // The certainty picks the look of events and routines, but a free stretch keeps its own style:
  // the last row is tentative and still not dashed.
  for (const auto& n : nodes) {
    item.kind = n.kind;
    item.certainty = n.certainty;
    EXPECT_EQ(nodeStyleFor(item), n.style);
  }
}

}  // namespace
}  // namespace vemba
