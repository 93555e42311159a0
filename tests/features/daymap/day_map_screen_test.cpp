/*
 * Runs the day map page in a routed window against a scripted backend. Tests open the page by its
 * path, send keys and clicks to widgets found by object name, then read back the heading, the
 * timeline, the path and the requests made. Time is the fake clock's, so an action needs an
 * advance or a flush before its outcome is checked. Faults and days set on the backend apply to
 * the requests that follow them, which makes the order of those calls part of each test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QUuid>

#include "core/ui/modal_route.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/vemba_toast.h"
#include "features/conversations/presentation/conversations_notifier.h"
#include "features/daymap/presentation/add_to_day_sheet.h"
#include "features/daymap/presentation/day_map_screen.h"
#include "features/daymap/presentation/timeline.h"
#include "support/fake_clock.h"
#include "support/know_you_backend.h"
#include "support/routed_window.h"
#include "support/widget_texts.h"
#include "support/window_acts.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;
using Reply = FakeHttpClient::Reply;
using test::RoutedWindow;
using test::Who;

// The clock starts on Wednesday 11 June 2025 at 10:00 (Berlin).
const QDate kToday(2025, 6, 11);

// Holds a signed-in window whose backend has a mixed day for today and a free one for tomorrow.
// The clock is declared before the window, so it is already set when the window is built and is
// destroyed after it.
struct DayMapScreenTest : ::testing::Test {
  explicit DayMapScreenTest(QDateTime start = FakeClock::defaultStart()) : clock(start), w(Who::signedIn, QSize(480, 1000)) {
    backend.serveOn(*w.services.http);
    backend.setDay(kToday, KnowYouBackend::mixedDay(kToday));
    backend.setDay(kToday.addDays(1), KnowYouBackend::freeDay(kToday.addDays(1)));
  }
  // One second lets the page open and its first request be answered. The window is then made
  // active because Qt gives keyboard focus only inside an active window, and the key and focus
  // checks need it.
  void go(const QString& location = QStringLiteral("/day-map")) {
    w.router->go(location);
    clock.advance(1s);
    QApplication::setActiveWindow(&w.window.window);
  }
  // Gives null when no visible widget has the name, which is how the tests check that something is
  // not shown.
  template <class T = QWidget>
  T* find(const QString& name) {
    return test::visibleChild<T>(&w.window.window, name);
  }
  DayMapScreen* screen() { return find<DayMapScreen>("day-map-screen"); }
  // A failed ASSERT here leaves only this helper, not the test that called it, so later checks in
  // that test still run.
  void click(const QString& name) {
    ASSERT_TRUE(test::clickMiddle(&w.window.window, name)) << name.toStdString();
    clock.advance(400ms);
  }
  // A key where the focus is on the page (its heading).
  void press(Qt::Key key, const QString& on = QStringLiteral("day-map-pick")) {
    QWidget* target = find(on);
    ASSERT_TRUE(target) << on.toStdString();
    target->setFocus(Qt::TabFocusReason);
    QTest::keyClick(target, key);
    clock.advance(400ms);
  }
  QString heading() {
    auto* pick = find<QAbstractButton>("day-map-pick");
    return pick ? pick->text() : QStringLiteral("(none)");
  }
  // Empty also when there is no timeline at all, so an empty list cannot tell a day without items
  // from a failed page.
  QStringList titles() {
    QStringList out;
    if (auto* timeline = find("day-timeline"))
      for (auto* t : timeline->findChildren<PaletteText*>("timeline-title")) out.append(t->text());
    return out;
  }
  // Closed routes still among the window's children are passed over, so null means that no dialog
  // or sheet is open.
  ModalRoute* modal() {
    for (auto* r : w.window.window.findChildren<ModalRoute*>())
      if (!r->isClosed()) return r;
    return nullptr;
  }
  QString toast() const { return VembaToast::current() ? VembaToast::current()->accessibleName() : QString(); }

  FakeClock clock;
  RoutedWindow w;
  KnowYouBackend backend;
};

TEST_F(DayMapScreenTest, AMixedDayShowsItsTimelineAndTheConnectBlockOnlyWithoutACalendar) {
  go();
  ASSERT_TRUE(screen());
  // One request for one day: opening the page does not fetch the neighbouring days ahead of time.
  EXPECT_EQ(backend.daysAsked(), (QStringList{"2025-06-11"}));
  EXPECT_EQ(heading(), "Today, Wednesday 11 June");
  // Free stretches carry their end in the title, as "Until 12:00 PM"; the other items show their
  // title alone.
  EXPECT_EQ(titles(), (QStringList{"Gym", "Standup", "You're free \u00b7 Until 12:00 PM", "Lunch with Meera",
                                   "Quiet afternoon \u00b7 Until 5:00 PM", "Call Mom", "Dinner plan"}));
  QStringList times;
  QList<NodeStyle> nodes;
  // Times and styles are gathered row by row, so an index here means the same item as in the title
  // list: 1 is Standup, 3 Lunch with Meera, 5 Call Mom.
  for (auto* row : find("day-timeline")->findChildren<TimelineRow*>()) {
    times.append(row->findChild<PaletteText*>("timeline-time")->text());
    nodes.append(row->findChild<TimelineNode*>()->style());
  }
  EXPECT_EQ(times[1], "9:00 AM");
  EXPECT_EQ(times[3], "1:30 PM \u2013 2:15 PM");
  EXPECT_EQ(times[5], "6:00 PM") << "an end before the start shows one time";
  // Gym is flexible and hollow, Lunch with Meera tentative and dashed. Dinner plan is filled
  // because its unknown certainty was read as fixed.
  EXPECT_EQ(nodes, (QList<NodeStyle>{NodeStyle::hollow, NodeStyle::filled, NodeStyle::free, NodeStyle::dashed,
                                      NodeStyle::free, NodeStyle::filled, NodeStyle::filled}));
  EXPECT_TRUE(test::showsText(find("day-timeline"), "Toit, Indiranagar"));
  EXPECT_EQ(find<PaletteText>("day-map-summary-text")->text(), "A full morning, then room to breathe.");
  EXPECT_FALSE(find("day-map-connect")) << "\"false\" as text means connected";

  // Tomorrow has only a free stretch: the fixed line, the empty day, and the connect block.
  press(Qt::Key_Right);
  EXPECT_EQ(heading(), "Tomorrow, Thursday 12 June");
  EXPECT_FALSE(find("day-timeline"));
  EXPECT_EQ(find<PaletteText>("day-map-summary-text")->text(),
            "Nothing fixed yet. Tell Vemba what's happening and it will keep track.");
  ASSERT_TRUE(find("day-map-empty"));
  // Top plus height gives the lower edge of the day area, which must reach at least 1000 - 88 - 40
  // = 872 in a window 1000 high.
  EXPECT_GE(find("day-map-day")->height() + find("day-map-day")->y(), 1000 - 88 - 40) << "the empty day fills the page";
  click("day-map-connect-calendar");
  EXPECT_EQ(w.router->path(), "/connectors");
}

TEST_F(DayMapScreenTest, KeysAndLinksPageTheDaysAndThePickerKeepsItsRange) {
  go();
  press(Qt::Key_Left);
  EXPECT_EQ(heading(), "Yesterday, Tuesday 10 June");
  press(Qt::Key_Left);
  press(Qt::Key_Left);
  EXPECT_EQ(heading(), "Sunday 8 June");
  // The three links stand for yesterday, today and tomorrow, offsets -1 to 1 from today. 8 June is
  // at offset -3, so none of them may be described as shown.
  for (int i = -1; i <= 1; ++i) {
    auto* link = find<QAbstractButton>(QStringLiteral("day-map-jump-%1").arg(i));
    EXPECT_TRUE(link->accessibleDescription().isEmpty()) << "none is the shown day";
  }
  press(Qt::Key_Home);
  EXPECT_EQ(heading(), "Today, Wednesday 11 June");
  click("day-map-next");
  click("day-map-next");
  EXPECT_EQ(heading(), "Friday 13 June");
  press(Qt::Key_T);
  EXPECT_EQ(heading(), "Today, Wednesday 11 June");
  click("day-map-jump-1");
  EXPECT_EQ(heading(), "Tomorrow, Thursday 12 June");
  EXPECT_EQ(find<QAbstractButton>("day-map-jump-1")->accessibleDescription(), "Shown");
  // The double dash is right: the name is the prefix "day-map-jump-" followed by the offset -1.
  click("day-map-jump--1");
  EXPECT_EQ(heading(), "Yesterday, Tuesday 10 June");
  // Other days were shown since the first visit to 10 June, so finding it last in the list means
  // that coming back to a day sends a new request.
  EXPECT_EQ(backend.daysAsked().last(), "2025-06-10");

  // Enter on the heading opens the picker at the shown day; Right and Enter pick the next day.
  press(Qt::Key_Return);
  ASSERT_TRUE(modal());
  auto* calendar = modal()->findChild<QCalendarWidget*>("date-picker");
  ASSERT_TRUE(calendar);
  // The limits follow today, 11 June 2025, and not the day being shown.
  EXPECT_EQ(calendar->minimumDate(), QDate(2024, 1, 1));
  EXPECT_EQ(calendar->maximumDate(), QDate(2027, 1, 1));
  EXPECT_EQ(calendar->selectedDate(), QDate(2025, 6, 10));
  // The calendar handles keys in an inner widget, so they are sent to the child that holds its
  // focus, or to the calendar itself if there is none.
  QWidget* grid = calendar->focusWidget() ? calendar->focusWidget() : calendar;
  // Two steps right lead from 10 June to 12 June, and Enter accepts that date and closes the
  // dialog.
  QTest::keyClick(grid, Qt::Key_Right);
  QTest::keyClick(grid, Qt::Key_Right);
  QTest::keyClick(grid, Qt::Key_Return);
  clock.advance(400ms);
  EXPECT_FALSE(modal());
  EXPECT_EQ(heading(), "Tomorrow, Thursday 12 June");
  // A cancelled picker changes nothing.
  click("day-map-pick");
  QTest::mouseClick(modal()->findChild<QPushButton*>("dialog-cancel"), Qt::LeftButton);
  clock.advance(400ms);
  EXPECT_EQ(heading(), "Tomorrow, Thursday 12 June");

  // Paged far away, the picker opens at the nearest date of its range.
  for (int i = 0; i < 600; ++i) screen()->moveBy(1);
  // 600 days after 12 June 2025 is 2 February 2027, past the last allowed date, so the picker
  // opens at 1 January 2027. The page itself may go beyond the picker's range.
  clock.flush();
  click("day-map-pick");
  EXPECT_EQ(modal()->findChild<QCalendarWidget*>("date-picker")->selectedDate(), QDate(2027, 1, 1));
}

// Two minutes before midnight.
struct DayMapMidnightTest : DayMapScreenTest {
  // The time goes through the base constructor so that the clock already stands at 23:58 when the
  // window is built.
  DayMapMidnightTest() : DayMapScreenTest(QDateTime(kToday, QTime(23, 58))) {}
};

TEST_F(DayMapMidnightTest, TodayIsReadWhenAVisitStartsAndKeptThroughMidnight) {
  go();
  EXPECT_EQ(heading(), "Today, Wednesday 11 June");
  clock.advanceTo(QDateTime(kToday.addDays(1), QTime(0, 5)));
  clock.flush();
  EXPECT_EQ(heading(), "Today, Wednesday 11 June") << "one visit keeps its day";
  // The clock now says 12 June, yet the link still counts from the 11 June this visit began with,
  // so 12 June is titled "Tomorrow".
  click("day-map-jump-1");
  EXPECT_EQ(heading(), "Tomorrow, Thursday 12 June");

  // Leaving for another path ends the visit. Coming back reads the clock again, and 12 June
  // becomes today.
  go(QStringLiteral("/"));
  go();
  EXPECT_EQ(heading(), "Today, Thursday 12 June") << "the next visit starts at the new day";
  EXPECT_EQ(backend.daysAsked().last(), "2025-06-12");
}

TEST_F(DayMapScreenTest, AFailedDayRetriesAndAFailedRefreshKeepsTheDay) {
  // Set before the page opens, so that the very first load fails and there is no earlier day to
  // fall back on.
  backend.fault(QStringLiteral("/v1/daymap"), {500, 0ms, std::nullopt});
  go();
  ASSERT_TRUE(find("error-retry"));
  backend.clearFault(QStringLiteral("/v1/daymap"));
  click("error-retry");
  EXPECT_FALSE(titles().isEmpty());
  backend.fault(QStringLiteral("/v1/daymap"), {500, 0ms, std::nullopt});
  press(Qt::Key_F5);
  // The failed load, the retry and the failed refresh make three: requests answered with an error
  // are counted too.
  EXPECT_EQ(backend.daysAsked().size(), 3);
  EXPECT_FALSE(titles().isEmpty()) << "the day stays";
  EXPECT_FALSE(find("error-retry"));
  // A reply that is not an object is an empty day.
  backend.fault(QStringLiteral("/v1/daymap"), {std::nullopt, 0ms, Json::array({1})});
  press(Qt::Key_F5);
  // This reply succeeds, so unlike the failed refresh it does replace the day. The calendar counts
  // as connected when the reply does not say, which keeps the connect block away.
  EXPECT_TRUE(find("day-map-empty"));
  EXPECT_FALSE(find("day-map-connect"));
}

TEST_F(DayMapScreenTest, AnExampleBecomesANewChatAndTheDayMapGoesToItsThread) {
  const Json c9{{"id", "c9"}, {"title", "Dentist"}, {"status", "working"}, {"updatedAt", "2025-06-11T09:30:00Z"}};
  w.services.http->on("GET", "/v1/conversations/c9", Reply::json(c9));
  w.services.http->on("GET", "/v1/conversations/c9/messages", Reply::json(Json{{"items", Json::array()}}));
  // Replies are handed out in order: the first attempt gets a 429 with a message, the second gets
  // the new chat after one second, long enough to see the button busy.
  w.services.http->on("POST", "/v1/chat",
                      {Reply::json(Json{{"error", {{"message", "Vemba is busy"}}}}, 429),
                       Reply::json(Json{{"conversation", c9},
                                        {"message", {{"id", "x1"}, {"conversationId", "c9"}, {"role", "user"},
                                                     {"text", "Dentist Tuesday afternoon"}}}})
                           .delay(1s)});
  go();
  click("day-map-add-bottom");
  auto* sheet = find<AddToDaySheet>("add-to-day-sheet");
  ASSERT_TRUE(sheet);
  EXPECT_FALSE(find("sheet-close")) << "one close button, the sheet's own";
  EXPECT_EQ(QApplication::focusWidget(), find("day-add-ask-field"));
  // Blank text must not enable the button.
  QTest::keyClicks(find("day-add-ask-field"), QStringLiteral("   "));
  clock.flush();
  EXPECT_FALSE(find("day-add-ask")->isEnabled());
  // The example replaces what was typed: the three spaces are gone from the text checked next.
  click("day-add-example-1");
  EXPECT_EQ(sheet->text(), "Dentist Tuesday afternoon");
  ASSERT_TRUE(find("day-add-ask")->isEnabled());

  // The first start fails: the sheet stays with its text, ready again.
  click("day-add-ask");
  clock.advance(2s);
  EXPECT_EQ(toast(), "Vemba is busy");
  ASSERT_TRUE(find<AddToDaySheet>("add-to-day-sheet"));
  EXPECT_EQ(sheet->text(), "Dentist Tuesday afternoon");
  EXPECT_TRUE(find("day-add-ask")->isEnabled());

  click("day-add-ask");
  // The click helper has advanced 400 ms of the reply's one second, so the request is still under
  // way. The advance below takes it past the end.
  ASSERT_TRUE(find("day-add-ask"));
  EXPECT_FALSE(find("day-add-ask")->isEnabled()) << "busy while the chat starts";
  clock.advance(1s);
  EXPECT_EQ(w.router->path(), "/c/c9");
  const QList<HttpRequest> sent = w.services.http->requestsTo("POST", "/v1/chat");
  // One request for each click: the failed start was not repeated by itself.
  ASSERT_EQ(sent.size(), 2);
  const Json body = Json::parse(sent.last().body.toStdString());
  EXPECT_EQ(body["text"], "Dentist Tuesday afternoon");
  const QString clientId = QString::fromStdString(body["clientId"].get<std::string>());
  EXPECT_EQ(QUuid::fromString(clientId).version(), QUuid::Random);
  const auto list = w.container.read(conversationsProvider).value();
  ASSERT_TRUE(list);
  // The new chat is already first in the conversation list when its thread opens.
  EXPECT_EQ(list->first().id, "c9");
}

TEST_F(DayMapScreenTest, TheCrossAndEscapeCloseTheSheetWithNothing) {
  go();
  click("day-map-add");
  ASSERT_TRUE(find("add-to-day-sheet"));
  click("day-add-close");
  EXPECT_FALSE(find("add-to-day-sheet"));
  EXPECT_EQ(w.router->path(), "/day-map");
  click("day-map-add");
  // Escape is typed into the text field, where the focus starts, so the field must not keep the
  // key from closing the sheet.
  QTest::keyClick(find("day-add-ask-field"), Qt::Key_Escape);
  clock.advance(400ms);
  EXPECT_FALSE(find("add-to-day-sheet"));
  EXPECT_EQ(w.router->path(), "/day-map");
  // Covers both ways of closing: neither may start a chat.
  EXPECT_TRUE(w.services.http->requestsTo("POST", "/v1/chat").isEmpty());
}

}  // namespace
}  // namespace vemba
