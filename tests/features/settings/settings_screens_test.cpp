/*
 * Drives the memory, routines, rules, passwords and sign-ins pages, plus the routine parts of home
 * and a connection's page, in a real routed window over a fake back-end. A test seeds lists or
 * plants faults, opens a page with go, then clicks and types by object name. It checks what is on
 * screen and which requests were sent. Time is virtual, so the helpers advance the clock after an
 * action to let replies and sheets settle.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <variant>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimeEdit>

#include "core/analytics/analytics_provider.h"
#include "core/ui/animation_controller.h"
#include "core/ui/modal_route.h"
#include "core/utils/debug_log.h"
#include "core/widgets/chip_pill.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/segmented_pills.h"
#include "core/widgets/toggle_switch.h"
#include "core/widgets/vemba_toast.h"
#include "features/connections/presentation/connection_detail_screen.h"
#include "features/foryou/presentation/foryou_notifier.h"
#include "features/home/presentation/home_providers.h"
#include "features/settings/presentation/memory_screen.h"
#include "features/settings/presentation/passwords_screen.h"
#include "features/settings/presentation/routine_form.h"
#include "features/settings/presentation/routines_screen.h"
#include "features/settings/presentation/rules_screen.h"
#include "features/settings/presentation/settings_list_screen.h"
#include "features/settings/presentation/settings_lists.h"
#include "features/settings/presentation/widgets/form_field.h"
#include "support/fake_clock.h"
#include "support/recording_analytics.h"
#include "support/routed_window.h"
#include "support/settings_backend.h"
#include "support/widget_texts.h"

namespace vemba::settings_test {
namespace {

using namespace std::chrono_literals;
using Fault = SettingsBackend::Fault;
using SList = SettingsBackend::List;
using test::RoutedWindow;
using test::Who;

// Keys in extra are added or overwrite the defaults, for example a connectionId or enabled set to
// false. The instruction is made from the name: "Water plants" gives "Do Water plants".
Json routineJson(const char* id, const char* name, const char* schedule, Json extra = Json::object()) {
  Json r{{"id", id}, {"name", name}, {"instruction", std::string("Do ") + name}, {"schedule", schedule}};
  for (auto it = extra.begin(); it != extra.end(); ++it) r[it.key()] = it.value();
  return r;
}

// The app's router over a SettingsBackend for "u1" (the busy back-end answers the rest).
class SettingsScreensTest : public ::testing::Test {
protected:
  // Reduced motion is set before the window is built. The overrides leave home's For You part
  // without a turn or cards. The back-end is attached after the window because the HTTP client it
  // serves on belongs to the window's services.
  SettingsScreensTest() {
    Motion::setReduceMotion(true);
    w = std::make_unique<RoutedWindow>(
        Who::signedIn, QSize(430, 900),
        std::vector<Override>{homeForYouTurnProvider.overrideWithValue(std::optional<Duration>()),
                              forYouCardsProvider.overrideWith([](Ref&) { return std::optional<QList<ForYouCard>>(); }),
                              analyticsProvider.overrideWithValue(std::shared_ptr<Analytics>(analytics))});
    QApplication::setActiveWindow(&w->window.window);
    backend.serveOn(*w->services.http);
  }
  // The window goes first, while reduced motion still holds. The flag is process-wide, so it is
  // put back for the tests that follow.
  ~SettingsScreensTest() override {
    w.reset();
    Motion::setReduceMotion(false);
  }

  // Opens the page with the lists fetched afresh (home keeps two of them alive from its start).
  void go(const char* location) {
    // Seed the back-end before calling this: the second on the clock lets the fetch finish, and
    // records seeded later need another fetch, such as F5.
    w->container.invalidate(routinesProvider);
    w->container.invalidate(savedSessionsProvider);
    w->router->go(QString::fromUtf8(location));
    clock.advance(1s);
  }
  template <class T = QWidget>
  T* find(const QString& name) {
    // Gives null both when no widget has the name and when the one that has it is of another type.
    return w->window.window.findChild<T*>(name);
  }
  void click(const QString& name) {
    auto* widget = find(name);
    // A failed ASSERT in a helper leaves the helper but not the test, so the later steps still run
    // and may fail as well.
    ASSERT_TRUE(widget) << name.toStdString();
    ASSERT_TRUE(widget->isEnabled()) << name.toStdString();
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    clock.advance(700ms);
  }
  void type(const QString& name, const QString& text) {
    QWidget* field = find(name);
    ASSERT_TRUE(field) << name.toStdString();
    field->setFocus();
    // Emptying the field first makes a second call replace the text instead of adding to it. The
    // text then arrives as key events, as it would from a keyboard.
    if (auto* line = qobject_cast<QLineEdit*>(field)) line->clear();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) plain->clear();
    QTest::keyClicks(field, text);
    clock.flush();
  }
  // The key goes straight to the named widget without moving the focus, so tests that depend on
  // focus set it themselves beforehand.
  void press(const QString& name, Qt::Key key) {
    QWidget* widget = find(name);
    ASSERT_TRUE(widget) << name.toStdString();
    QTest::keyClick(widget, key);
    clock.advance(700ms);
  }
  // Picks the entry of the open routine menu with the arrow keys and Enter.
  void chooseInMenu(const char* entry) {
    auto* menu = find<QMenu>("routine-menu");
    ASSERT_TRUE(menu);
    const QList<QAction*> actions = menu->actions();
    qsizetype at = -1;
    for (qsizetype i = 0; i < actions.size(); ++i)
      if (actions[i]->objectName() == QString::fromUtf8(entry)) at = i;
    ASSERT_GE(at, 0) << entry;
    // In a newly opened menu the first Down lands on entry 0, so entry at needs at + 1 presses:
    // "Run now" at index 1 takes two. The check below catches a press that landed elsewhere before
    // Enter triggers the wrong action.
    for (qsizetype i = 0; i <= at; ++i) QTest::keyClick(menu, Qt::Key_Down);
    ASSERT_EQ(menu->activeAction(), actions[at]);
    QTest::keyClick(menu, Qt::Key_Return);
    clock.advance(700ms);
  }
  // No open menu gives an empty list, which fails a comparison with expected entries instead of
  // crashing.
  QStringList menuEntries() {
    QStringList out;
    if (auto* menu = find<QMenu>("routine-menu"))
      for (QAction* a : menu->actions()) out.append(a->text());
    return out;
  }
  // The sheet widget can still be found while its route is closing, so the route is asked too.
  bool sheetOpen() { return find("form-sheet") && !ModalRoute::of(find("form-sheet"))->isClosed(); }
  QString toast() {
    QWidget* shown = VembaToast::current();
    return shown ? shown->accessibleName() : QString();
  }
  bool shows(const QString& text) { return test::showsText(&w->window.window, text); }
  template <class Screen>
  QList<QString> shownIds() {
    auto* screen = w->window.window.findChild<Screen*>();
    // The placeholder keeps a missing page from passing a check that expects an empty list.
    return screen ? screen->shownIds() : QList<QString>{"<no screen>"};
  }
  QList<SettingsBackend::Received> sent(const QByteArray& method, const char* path) {
    return backend.receivedTo(method, QString::fromUtf8(path));
  }

  // Destruction runs in reverse, so the clock outlives the window, the back-end and the analytics
  // that work alongside it.
  FakeClock clock;
  std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
  SettingsBackend backend;
  std::unique_ptr<RoutedWindow> w;
};

// The delay is 320 + 50 × min(index, 12): index 5 gives 320 + 250 = 570, and index 12 gives 320 +
// 600 = 920, where it stays for longer lists.
TEST(SettingsListFrame, ItemsComeInOver320MsAnd50MoreEachUpToTheThirteenth) {
  const std::pair<int, int> rows[] = {{0, 320}, {1, 370}, {5, 570}, {12, 920}, {13, 920}, {40, 920}};
  for (const auto& [index, ms] : rows) EXPECT_EQ(settingsEntrance(index).count(), ms) << index;
}

TEST_F(SettingsScreensTest, MemoryAddsWithEnterKeepsTheTextOnFailureAndForgetsWithoutAsking) {
  backend.seed(SList::memories, Json{{"id", "m1"}, {"text", "Likes aisle seats"}});
  go("/memory");
  EXPECT_EQ(shownIds<MemoryScreen>(), (QList<QString>{"m1"}));

  type("memory-field", "   ");
  press("memory-field", Qt::Key_Return);
  EXPECT_TRUE(sent("POST", "/v1/memories").isEmpty()) << "spaces only add nothing";

  // The last argument limits the fault to one request, so the second attempt below goes through.
  backend.fault("POST", "/v1/memories", Fault::status(500, "The memory store is down."), 1);
  type("memory-field", "Allergic to peanuts");
  press("memory-field", Qt::Key_Return);
  // The typed text must survive the failure, or the user would have to write it again.
  EXPECT_EQ(find<QPlainTextEdit>("memory-field")->toPlainText(), "Allergic to peanuts");
  auto* error = find<PaletteText>("memory-error");
  EXPECT_TRUE(error->isVisible());
  EXPECT_TRUE(error->text().contains("The memory store is down.")) << error->text().toStdString();
  // This also leaves a trailing space in the field, which is what makes the comparison with the
  // trimmed text below meaningful.
  QTest::keyClick(find("memory-field"), Qt::Key_Space);
  EXPECT_FALSE(error->isVisible()) << "typing clears the error line";

  click("memory-add");
  EXPECT_TRUE(find<QPlainTextEdit>("memory-field")->toPlainText().isEmpty());
  const auto posts = sent("POST", "/v1/memories");
  ASSERT_EQ(posts.size(), 2);
  EXPECT_EQ(posts.back().json(), (Json{{"text", "Allergic to peanuts"}})) << "trimmed";
  const QList<QString> ids = shownIds<MemoryScreen>();
  ASSERT_EQ(ids.size(), 2);
  EXPECT_EQ(ids.last(), "m1") << "the new memory comes first";

  // The memory is forgotten on the click itself: no dialog may appear, and the DELETE has already
  // gone out.
  click("forget-m1");
  EXPECT_FALSE(find("modal-dialog"));
  EXPECT_EQ(sent("DELETE", "/v1/memories/m1").size(), 1);
  EXPECT_EQ(shownIds<MemoryScreen>(), (QList<QString>{ids.first()}));
}

TEST_F(SettingsScreensTest, ANewRoutineIsBuiltFromTheDaysPickedThenRunsAndOpensItsChat) {
  go("/routines");
  click("routines-new");
  ASSERT_TRUE(sheetOpen());
  EXPECT_TRUE(find("routine-name")->hasFocus()) << "a blank form starts in the name";
  EXPECT_FALSE(find("routine-delete"));
  // Saving the blank form marks the missing fields and sends nothing.
  click("routine-save");
  EXPECT_TRUE(shows("Required"));
  EXPECT_TRUE(sent("POST", "/v1/routines").isEmpty());

  type("routine-name", "Standup notes");
  type("routine-instruction", "Summarise yesterday's commits");
  // A blank form starts with all seven days on, so these clicks switch Saturday and Sunday off and
  // leave days 1 to 5.
  click("routine-day-6");
  click("routine-day-7");
  EXPECT_EQ(find<PaletteText>("routine-summary")->text(), "Weekdays at 8:00 AM");
  click("routine-save");
  EXPECT_FALSE(sheetOpen());
  const auto posts = sent("POST", "/v1/routines");
  ASSERT_EQ(posts.size(), 1);
  EXPECT_EQ(posts[0].json(), (Json{{"name", "Standup notes"},
                                   {"instruction", "Summarise yesterday's commits"},
                                   {"schedule", "0 8 * * 1,2,3,4,5"}}))
      << "no connection from the routines page";
  const QList<QString> ids = shownIds<RoutinesScreen>();
  ASSERT_EQ(ids.size(), 1);
  const QString id = ids[0];

  click("routine-more-" + id);
  EXPECT_EQ(menuEntries(), (QStringList{"Edit", "Run now", "Delete"})) << "no chat before the first run";
  // The conversation id in this reply is what makes "Open chat" appear the next time the menu
  // opens.
  backend.setRunReply(Json{{"conversationId", "c1"}, {"queued", true}});
  chooseInMenu("routine-run");
  EXPECT_EQ(toast(), "Standup notes queued.");
  // This reply says the routine was not queued and names no conversation. The id from the first
  // run must be kept, since "Open chat" still leads to c1 at the end.
  backend.setRunReply(Json{{"queued", false}});
  find("routine-more-" + id)->setFocus(Qt::TabFocusReason);
  press("routine-more-" + id, Qt::Key_Return);  // the keyboard opens the menu too
  EXPECT_EQ(menuEntries(), (QStringList{"Edit", "Run now", "Open chat", "Delete"}));
  chooseInMenu("routine-run");
  EXPECT_EQ(toast(), "Standup notes is still running.");
  click("routine-more-" + id);
  chooseInMenu("routine-open");
  EXPECT_EQ(w->router->location(), "/c/c1");
  EXPECT_EQ(w->router->stack().size(), 1) << "the chat replaces the routines page";
}

TEST_F(SettingsScreensTest, TheRoutineSwitchShowsTheOldValueAgainWhenTheServerRefuses) {
  backend.seed(SList::routines, routineJson("r1", "Water plants", "0 7 * * *", Json{{"nextRunAt", "2025-06-12T07:00:00Z"}}));
  go("/routines");
  // The text is matched up to "next " and leaves out the run time that follows.
  EXPECT_TRUE(shows("Every day at 7:00 AM · next "));
  backend.fault("PATCH", "/v1/routines/r1", Fault::status(500), 1);
  // The pointer is held across both clicks, so the row must keep its switch widget when the list
  // updates.
  auto* flip = find<ToggleSwitch>("routine-switch-r1");
  ASSERT_TRUE(flip);
  // The switch is turned off, the one planted failure comes back, and the switch returns to on
  // with a toast. The second click repeats the same change and succeeds.
  click("routine-switch-r1");
  EXPECT_TRUE(flip->isChecked()) << "on again";
  EXPECT_FALSE(toast().isEmpty());

  click("routine-switch-r1");
  EXPECT_FALSE(flip->isChecked());
  ASSERT_EQ(sent("PATCH", "/v1/routines/r1").size(), 2);
  EXPECT_EQ(sent("PATCH", "/v1/routines/r1").back().json(), (Json{{"enabled", false}}));
  EXPECT_TRUE(shows("Every day at 7:00 AM")) << "a routine that is off shows no next run";
  EXPECT_FALSE(shows("· next "));
}

TEST_F(SettingsScreensTest, TheEditFormRebuildsReadableSchedulesAndKeepsAnUnreadableOneUntilTouched) {
  backend.seed(SList::routines, routineJson("r1", "Weekday", "0 9 * * 1-5"));
  backend.seed(SList::routines, routineJson("r2", "Odd", "every morning"));
  go("/routines");
  auto* screen = w->window.window.findChild<RoutinesScreen*>();
  // The records come from the provider because act takes a Routine. This opens the form directly,
  // without going through the menu.
  const QList<Routine> routines = w->container.read(routinesProvider).valueOr({});
  ASSERT_EQ(routines.size(), 2);

  screen->act(RoutineAction::edit, routines[0]);
  clock.advance(700ms);
  EXPECT_TRUE(shows("Edit routine"));
  EXPECT_EQ(find<QAbstractButton>("routine-time")->text(), "9:00 AM");
  // Saving without edits still sends the schedule, written out from the days that were read: 1-5
  // becomes 1,2,3,4,5. The unchanged name and instruction are left out.
  click("routine-save");
  EXPECT_EQ(sent("PATCH", "/v1/routines/r1").back().json(), (Json{{"schedule", "0 9 * * 1,2,3,4,5"}}));

  screen->act(RoutineAction::edit, routines[1]);
  clock.advance(700ms);
  // "every morning" cannot be turned into days and a time, so the form shows the raw text and
  // offers to replace it.
  EXPECT_EQ(find<QAbstractButton>("routine-time")->text(), "Change time");
  EXPECT_EQ(find<PaletteText>("routine-summary")->text(), "every morning");
  click("routine-save");
  EXPECT_EQ(sent("PATCH", "/v1/routines/r2").back().json(), Json::object()) << "the schedule is kept";

  screen->act(RoutineAction::edit, routines[1]);
  clock.advance(700ms);
  // The first touch swaps the unreadable schedule for the form's default, all seven days at 8:00
  // AM, and then switches day 3 off. The loop switches off the other six, leaving no day, and that
  // blocks saving. Day 2 alone then gives 0 8 * * 2.
  click("routine-day-3");
  EXPECT_EQ(find<QAbstractButton>("routine-time")->text(), "8:00 AM");
  for (int day = 1; day <= 7; ++day)
    if (day != 3) click("routine-day-" + QString::number(day));
  EXPECT_EQ(find<PaletteText>("routine-summary")->text(), "Pick at least one day");
  EXPECT_FALSE(find<QAbstractButton>("routine-save")->isEnabled());
  click("routine-day-2");
  click("routine-save");
  EXPECT_EQ(sent("PATCH", "/v1/routines/r2").back().json(), (Json{{"schedule", "0 8 * * 2"}}));
}

TEST_F(SettingsScreensTest, ATimePickedInTheDialogReplacesTheTime) {
  go("/routines");
  click("routines-new");
  click("routine-time");
  auto* field = find<QTimeEdit>("time-field");
  ASSERT_TRUE(field);
  EXPECT_EQ(field->time(), QTime(8, 0));
  // The value is set on the widget directly, and Return in the field then accepts the dialog.
  // 18:45 is shown on the button as 6:45 PM.
  field->setTime(QTime(18, 45));
  press("time-field", Qt::Key_Return);
  EXPECT_FALSE(find("time-field"));
  EXPECT_EQ(find<QAbstractButton>("routine-time")->text(), "6:45 PM");
  EXPECT_EQ(find<PaletteText>("routine-summary")->text(), "Every day at 6:45 PM");
}

TEST_F(SettingsScreensTest, DeletingARoutineAsksAndAFailureKeepsTheSheet) {
  backend.seed(SList::routines, routineJson("r1", "Water plants", "0 7 * * *"));
  go("/routines");
  w->window.window.findChild<RoutinesScreen*>()->act(RoutineAction::edit, w->container.read(routinesProvider).valueOr({})[0]);
  clock.advance(700ms);
  // One planted failure: after the first confirmation the routine is still there, so the sheet
  // stays open with a toast. The second attempt asks again and then closes the sheet.
  backend.fault("DELETE", "/v1/routines/r1", Fault::status(500), 1);
  click("routine-delete");
  EXPECT_TRUE(shows("Delete Water plants?"));
  click("dialog-action");
  EXPECT_TRUE(sheetOpen());
  EXPECT_FALSE(toast().isEmpty());
  click("routine-delete");
  click("dialog-action");
  EXPECT_FALSE(sheetOpen());
  EXPECT_TRUE(shownIds<RoutinesScreen>().isEmpty());
  EXPECT_TRUE(shows("No routines yet"));
}

TEST_F(SettingsScreensTest, TheEmptyRoutinesMessageCyclesOnlyWhileTheLoadedListIsEmpty) {
  // The one delayed reply is spent on this load, so the F5 further down is answered without the
  // wait.
  backend.fault("GET", "/v1/routines", Fault::delay(10s), 1);
  w->container.invalidate(routinesProvider);
  // The router is called directly because go would move the clock by a second and shift the times
  // below.
  w->router->go("/routines");
  auto* screen = w->window.window.findChild<RoutinesScreen*>();
  clock.advance(7s);
  EXPECT_EQ(screen->exampleCounter(), 0) << "still loading";
  // The clock now stands at 11 s, one second after the list arrived empty, so the first example is
  // still showing. Three seconds later, 4 s after loading, the counter has moved once. Time spent
  // loading does not count.
  clock.advance(4s);
  EXPECT_TRUE(shows("Try \u201CRemind me to call mom\u201D."));
  clock.advance(3s);
  EXPECT_EQ(screen->exampleCounter(), 1);
  EXPECT_TRUE(shows("Try \u201COrder Diet Coke\u201D."));

  backend.seed(SList::routines, routineJson("r1", "Water plants", "0 7 * * *"));
  QTest::keyClick(screen, Qt::Key_F5);
  clock.advance(1s);
  ASSERT_EQ(screen->shownIds(), (QList<QString>{"r1"}));
  // Nine seconds would be enough for further steps if the message were still cycling.
  clock.advance(9s);
  EXPECT_EQ(screen->exampleCounter(), 1) << "a list with routines keeps its counter";
}

TEST_F(SettingsScreensTest, TheNewRuleFormSavesNothingEmptyAndTheArrowsMoveTheChoice) {
  go("/rules");
  EXPECT_TRUE(shows("No rules yet"));
  click("rules-new");
  EXPECT_TRUE(find("rule-action")->hasFocus());
  // Unlike the routine form, an empty rule is ignored without an error mark, and the sheet stays
  // open.
  press("rule-action", Qt::Key_Return);
  EXPECT_TRUE(sheetOpen());
  EXPECT_FALSE(shows("Required"));
  EXPECT_TRUE(sent("POST", "/v1/rules").isEmpty());

  type("rule-action", "  Book flights over $500 ");
  EXPECT_TRUE(find<ChipPill>("rule-decision-ask")->isSelected());
  // A new rule starts on "ask". Right moves the selection and the focus together to the next pill,
  // so the keyboard carries on from the chosen one.
  find("rule-decision-ask")->setFocus();
  press("rule-decision-ask", Qt::Key_Right);
  EXPECT_TRUE(find<ChipPill>("rule-decision-never")->isSelected());
  EXPECT_TRUE(find("rule-decision-never")->hasFocus());
  click("rule-save");
  EXPECT_FALSE(sheetOpen());
  ASSERT_EQ(sent("POST", "/v1/rules").size(), 1);
  EXPECT_EQ(sent("POST", "/v1/rules")[0].json(), (Json{{"action", "Book flights over $500"}, {"decision", "never"}}));
  EXPECT_TRUE(shows("Never"));

  // value(0) gives an empty id when the list is empty, so the checks that follow fail instead of
  // reading past the end.
  const QString id = shownIds<RulesScreen>().value(0);
  click("rule-delete-" + id);
  EXPECT_TRUE(shows("Delete this rule?"));
  EXPECT_TRUE(shows("Book flights over $500"));
  click("dialog-action");
  EXPECT_EQ(sent("DELETE", "/v1/rules/" + id.toUtf8()).size(), 1);
  EXPECT_TRUE(shownIds<RulesScreen>().isEmpty());
}

TEST_F(SettingsScreensTest, APasswordIsSentAsTypedBesideTrimmedSiteAndNameAndChangesInPlace) {
  // One record names its store and the other does not. The row mentions the vault for the first
  // and shows just the username for the second.
  backend.seed(SList::passwords, Json{{"id", "w1"}, {"site", "a.com"}, {"username", "ana"}, {"store", "1password"}});
  backend.seed(SList::passwords, Json{{"id", "w2"}, {"site", "b.com"}, {"username", "bo"}});
  go("/passwords");
  EXPECT_TRUE(shows("ana · Kept in Vemba Vault (1Password)"));
  EXPECT_TRUE(shows("bo"));
  EXPECT_FALSE(shows("bo · Kept"));

  click("passwords-add");
  type("password-site", "   ");
  type("password-username", " ");
  type("password-secret", "   ");
  click("password-save");
  QStringList errors;
  // The errors are gathered in the order the fields were created: site, username, password. A dash
  // stands for a field without an error.
  for (FormField* field : find("password-form")->findChildren<FormField*>()) errors.append(field->error().value_or("-"));
  EXPECT_EQ(errors, (QStringList{"Required", "Required", "-"})) << "site and name of spaces; a password of spaces is one";
  EXPECT_TRUE(sent("POST", "/v1/passwords").isEmpty());

  type("password-site", "  example.com ");
  type("password-username", " ana@example.com  ");
  type("password-secret", "  s3 cret ");
  // The eye button switches between hidden and plain text, and its tooltip names what the next
  // click will do.
  auto* secret = find<QLineEdit>("password-secret");
  EXPECT_EQ(secret->echoMode(), QLineEdit::Password);
  EXPECT_EQ(find("password-eye")->toolTip(), "Show");
  click("password-eye");
  EXPECT_EQ(secret->echoMode(), QLineEdit::Normal);
  EXPECT_EQ(find("password-eye")->toolTip(), "Hide");
  // Return in the password field saves the form. The site and username are trimmed on the way out,
  // while the password keeps its outer spaces.
  press("password-secret", Qt::Key_Return);
  EXPECT_FALSE(sheetOpen());
  ASSERT_EQ(sent("POST", "/v1/passwords").size(), 1);
  EXPECT_EQ(sent("POST", "/v1/passwords")[0].json(),
            (Json{{"site", "example.com"}, {"username", "ana@example.com"}, {"password", "  s3 cret "}}));
  const QList<QString> ids = shownIds<PasswordsScreen>();
  ASSERT_EQ(ids.size(), 3);

  // Clicking a row opens a form for the password alone. The ids gathered before are compared
  // afterwards to show that the change did not reorder the list.
  click("password-w2");
  EXPECT_TRUE(shows("Change the password for b.com"));
  type("password-new", "   ");
  click("password-change-save");
  EXPECT_FALSE(sheetOpen());
  EXPECT_EQ(backend.password("w2"), "   ") << "spaces only is a password";
  EXPECT_EQ(shownIds<PasswordsScreen>(), ids) << "the row keeps its place";

  click("passwords-saved-sign-ins");
  EXPECT_EQ(w->router->location(), "/sign-ins");
}

TEST_F(SettingsScreensTest, ASavedSignInIsRemovedAfterAskingAndTheEmptyPageSaysWhenTheyAreOff) {
  backend.seed(SList::sessions, Json{{"id", "s1"}, {"site", "swiggy.com"}, {"store", "1password"}, {"savedAt", "2025-06-09T19:30:00Z"}});
  go("/sign-ins");
  EXPECT_TRUE(shows("Signed in · 9 Jun, "));
  EXPECT_TRUE(shows(" · Kept in Vemba Vault (1Password)"));
  click("remove-session-s1");
  EXPECT_TRUE(shows("Remove the saved sign-in for swiggy.com?"));
  EXPECT_TRUE(shows("The next task on swiggy.com on a fresh browser will need to sign in again."));
  // Cancelling must send nothing; the row is then removed on the second try.
  click("dialog-cancel");
  EXPECT_TRUE(sent("DELETE", "/v1/browser/sessions/s1").isEmpty());
  click("remove-session-s1");
  click("dialog-action");
  EXPECT_EQ(sent("DELETE", "/v1/browser/sessions/s1").size(), 1);
  EXPECT_TRUE(shows("No saved sign-ins"));

  // The setting arrives with the list, so the page has to fetch again before its empty message can
  // change.
  backend.setSessionsEnabled(Json(false));
  QTest::keyClick(w->router->currentPage(), Qt::Key_F5);
  clock.advance(1s);
  EXPECT_TRUE(shows("Saved sign-ins are off for now"));
  EXPECT_TRUE(shows("When they are on, sites Vemba signs in to for you appear here."));
}

TEST_F(SettingsScreensTest, AListThatFailsToLoadOffersTryAgain) {
  backend.fault("GET", "/v1/rules", Fault::status(500), 1);
  go("/rules");
  EXPECT_TRUE(shows("Try again"));
  // The rule is seeded after the first load has failed, so seeing it proves that the button
  // fetched the list again.
  backend.seed(SList::rules, Json{{"id", "u1"}, {"action", "Anything"}, {"decision", "sometimes"}});
  QAbstractButton* retry = nullptr;
  // The button is looked up by its text.
  for (auto* button : w->window.window.findChildren<QAbstractButton*>())
    if (button->text() == "Try again") retry = button;
  ASSERT_TRUE(retry);
  QTest::mouseClick(retry, Qt::LeftButton, {}, retry->rect().center());
  clock.advance(1s);
  EXPECT_EQ(shownIds<RulesScreen>(), (QList<QString>{"u1"}));
  EXPECT_TRUE(shows("Ask")) << "an unknown decision reads as ask";
}

TEST_F(SettingsScreensTest, APasswordReachesNoLogLineAnalyticsOrStoredPreference) {
  const QString secret = QStringLiteral("Tr0ub4dor&3-secret");
  // The handler is a plain function pointer, so the lambda cannot capture a local and writes to a
  // static list. That list would outlive a repeated run, hence the clear.
  static QStringList logged;
  logged.clear();
  const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& line) {
    logged.append(line);
  });
  DebugLogCapture lines;
  backend.seed(SList::passwords, Json{{"id", "w1"}, {"site", "a.com"}, {"username", "ana"}});
  go("/passwords");
  // A failed save, a saved one and a failed change: every path a password takes.
  backend.fault("POST", "/v1/passwords", Fault::status(500, "Could not save."), 1);
  click("passwords-add");
  type("password-site", "a.com");
  type("password-username", "ana");
  type("password-secret", secret);
  // The first click meets the planted 500 and leaves the form open with its text; the second
  // saves. The change further down follows the same pattern with a dropped connection.
  click("password-save");
  click("password-save");
  backend.fault("PATCH", "/v1/passwords/w1", Fault::drop(), 1);
  click("password-w1");
  type("password-new", secret);
  click("password-change-save");
  click("password-change-save");
  // The earlier handler is put back before the checks, so their own output does not go into the
  // list being searched.
  qInstallMessageHandler(previous);

  // Together with the analytics event checked below, this shows that the steps really ran. Without
  // it, the searches could pass because nothing had happened.
  EXPECT_EQ(backend.password("w1"), secret) << "it did reach the server";
  for (const QString& line : logged + lines.lines()) EXPECT_FALSE(line.contains(secret)) << line.toStdString();
  for (const auto& call : analytics->calls)
    EXPECT_FALSE(call.properties && QString::fromStdString(call.properties->dump()).contains(secret)) << call.name.toStdString();
  EXPECT_TRUE(std::any_of(analytics->calls.begin(), analytics->calls.end(),
                          [](const auto& c) { return c.name == "password_changed"; }));
  for (auto it = w->services.store->values().begin(); it != w->services.store->values().end(); ++it) {
    const PreferenceValue& value = it.value();
    // Strings and string lists are searched as text. Other kinds of value become an empty string,
    // and the keys are searched as well.
    const QString text = std::holds_alternative<QString>(value)       ? std::get<QString>(value)
                         : std::holds_alternative<QStringList>(value) ? std::get<QStringList>(value).join(u'\n')
                                                                      : QString();
    EXPECT_FALSE(text.contains(secret) || it.key().contains(secret)) << it.key().toStdString();
  }
}

TEST_F(SettingsScreensTest, TheConnectionsRoutinesOpenTheFormWithTheSuggestionAndSwitchInPlace) {
  backend.seed(SList::routines, routineJson("r1", "Meal plan with Ravona", "0 8 * * *", Json{{"connectionId", "p1"}}));
  go("/connections/p1");
  // Opening the page has already fetched the detail, so the count taken here is the baseline for
  // spotting another fetch after the switch.
  const qsizetype detailReads = w->services.http->requestsTo("GET", "/v1/connections/p1").size();
  auto* tabs = find<SegmentedPills>("connection-tabs");
  ASSERT_TRUE(tabs);
  // The pills are one widget, so the click is aimed at the middle of segment 1 instead of at a
  // child button.
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->segmentRect(1).center().toPoint());
  clock.advance(700ms);
  auto* flip = find<ToggleSwitch>("connection-routine-r1");
  ASSERT_TRUE(flip);
  click("connection-routine-r1");
  EXPECT_EQ(sent("PATCH", "/v1/routines/r1").back().json(), (Json{{"enabled", false}}));
  EXPECT_GT(w->services.http->requestsTo("GET", "/v1/connections/p1").size(), detailReads) << "the detail again";

  click("connection-routine-row-r1");
  EXPECT_TRUE(shows("Edit routine"));
  // Closing the route directly leaves the edit form without saving, so no further request comes
  // from it.
  ModalRoute::of(find("form-sheet"))->dismiss();
  clock.advance(700ms);

  click("connection-routine-add");
  ASSERT_TRUE(sheetOpen());
  EXPECT_FALSE(find("routine-name")->hasFocus()) << "a prefilled form does not jump to the name";
  // Nothing is typed before saving, so the suggestion must have filled the required fields. The
  // connection id comes from the page the form was opened on.
  click("routine-save");
  ASSERT_EQ(sent("POST", "/v1/routines").size(), 1);
  EXPECT_EQ(sent("POST", "/v1/routines")[0].json().value("connectionId", ""), "p1");
}

TEST_F(SettingsScreensTest, HomeCountsTheRoutinesThatAreOnAndOpensABlankForm) {
  // The first routine has no enabled key and counts as on; the second is explicitly off. Two
  // routines therefore give "1 active".
  backend.seed(SList::routines, routineJson("r1", "One", "0 7 * * *"));
  backend.seed(SList::routines, routineJson("r2", "Two", "0 7 * * *", Json{{"enabled", false}}));
  go("/");
  EXPECT_EQ(find<PaletteText>("home-routines-count")->text(), "1 active");
  click("home-routines-new");
  ASSERT_TRUE(sheetOpen());
  EXPECT_TRUE(shows("New routine"));
  EXPECT_TRUE(find("routine-name")->hasFocus());
}

}  // namespace
}  // namespace vemba::settings_test
