/*
 * Drives the connections pages inside a routed, signed-in window whose back-end, clock, contact
 * picker and URL launcher are fakes. A test scripts HTTP replies, opens a location, works the
 * widgets by object name, then compares what is shown, what was requested and where the router
 * stands. Nothing moves until the fake clock is advanced or flushed, so the helpers do that after
 * each step, and a delayed reply can be caught while it is still under way. Replies have to be
 * scripted before the step that asks for them.
 */
#include <gtest/gtest.h>

#include "core/ui/animation_controller.h"
#include "features/foryou/presentation/foryou_notifier.h"
#include "features/home/presentation/home_providers.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimeEdit>

#include "app/shell/app_shell.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/palette_text.h"
#include "features/connections/presentation/connection_detail_screen.h"
#include "features/connections/presentation/connection_form_screen.h"
#include "features/connections/presentation/connections_notifier.h"
#include "features/connections/presentation/connections_screen.h"
#include "features/connections/presentation/widgets/connection_widgets.h"
#include "features/connections/presentation/widgets/contact_step_field.h"
#include "features/connections/presentation/widgets/form_parts.h"
#include "features/contacts/presentation/contact_picker.h"
#include "features/invites/data/invite_api.h"
#include "support/fake_clock.h"
#include "support/fake_url_launcher.h"
#include "support/routed_window.h"
#include "support/widget_texts.h"

namespace vemba::connections_test {
namespace {

using namespace std::chrono_literals;
using Reply = FakeHttpClient::Reply;
using test::RoutedWindow;
using test::Who;

// Tests compare parsed bodies, so spacing and the order of keys in the sent text don't matter.
Json bodyJson(const HttpRequest& r) { return Json::parse(r.body.toStdString()); }

// Members are destroyed in reverse order, so the clock, declared first, outlives the window and
// whatever still waits on it.
class ConnectionScreensTest : public ::testing::Test {
protected:
  // The members already exist when this body runs, so the window is built with the fake clock in
  // place and the overrides can share the launcher and the picked contact with the test.
  ConnectionScreensTest() {
    // Hours pass on the clock while home shows: its carousel would drift frame by frame all along.
    Motion::setReduceMotion(true);
    // By default only web addresses find an application. Schemes such as sms have no handler here,
    // which the copy test below relies on.
    launcher->openable = {"https"};
    w = std::make_unique<RoutedWindow>(
        Who::signedIn, QSize(430, 900),
        std::vector<Override>{
            // Hours pass on the clock here while home shows: its deck stays out of the way.
            homeForYouTurnProvider.overrideWithValue(std::optional<Duration>()),
            forYouCardsProvider.overrideWith([](Ref&) { return std::optional<QList<ForYouCard>>(); }),
            handoffUrlLauncherProvider.overrideWithValue(std::static_pointer_cast<UrlLauncher>(launcher)),
            contactPickerProvider.overrideWithValue(ContactPicker(
                [this](QWidget*) -> QCoro::Task<std::optional<PickedContact>> { co_return picked; }))});
  }
  // The window goes first, while reduced motion still holds. The setting is global, so leaving it
  // on would leak into tests that run later in the same process.
  ~ConnectionScreensTest() override {
    w.reset();
    Motion::setReduceMotion(false);
  }

  // The second on the clock lets the page's first requests answer and the route settle, so widgets
  // can be looked up right after the call.
  void go(const char* location) {
    w->router->go(QString::fromUtf8(location));
    clock.advance(1s);
  }
  // Gives null both when no widget has the name and when the one that has it isn't a T, so callers
  // assert before they use it.
  template <class T = QWidget>
  T* find(const QString& name) {
    return w->window.window.findChild<T*>(name);
  }
  // A failed ASSERT leaves only this helper, not the calling test, which runs on with the failure
  // recorded. The half second afterwards also lets replies with shorter delays land, so a test
  // that wants to see the state in between presses the button itself.
  void click(const QString& name) {
    auto* button = find<QAbstractButton>(name);
    ASSERT_TRUE(button) << name.toStdString();
    ASSERT_TRUE(button->isEnabled()) << name.toStdString();
    button->click();
    clock.advance(500ms);
  }
  // Replaces the whole text instead of adding to it. A field that is neither a line edit nor a
  // plain text edit is left as it was, without a failure.
  void type(const QString& name, const QString& text) {
    QWidget* field = find(name);
    ASSERT_TRUE(field) << name.toStdString();
    if (auto* line = qobject_cast<QLineEdit*>(field))
      line->setText(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
      plain->setPlainText(text);
    clock.flush();
  }
  // A hidden line counts as no problem, because the widget may stay in the tree with its old text.
  // isVisibleTo asks about the window's subtree and doesn't need the window itself on screen.
  QString problem() {
    auto* line = find<PaletteText>("connection-problem");
    return line && line->isVisibleTo(&w->window.window) ? line->text() : QString();
  }
  FakeHttpClient& http() { return *w->services.http; }

  FakeClock clock;
  // Shared with the override, so tests can read what was opened and change what can be opened
  // after the window is built.
  std::shared_ptr<FakeUrlLauncher> launcher = std::make_shared<FakeUrlLauncher>();
  // The picker override reads this at the moment it is called, so a test sets it before each
  // click. Left empty, it stands for a picker that gave no contact.
  std::optional<PickedContact> picked;
  std::unique_ptr<RoutedWindow> w;
};

TEST_F(ConnectionScreensTest, TheListFiltersByCategoryAndSearchAndSorts) {
  go("/connections");
  auto* screen = find<ConnectionsScreen>("connections-screen");
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->shownIds(), (QStringList{"p1", "p2"}));
  // Chips follow the category list's order, only for categories in use.
  QStringList chips;
  // The prefix "connections-category-" is 21 characters long, so mid(21) leaves just the
  // category's name.
  for (auto* chip : screen->findChildren<QAbstractButton*>())
    if (chip->objectName().startsWith("connections-category-")) chips.append(chip->objectName().mid(21));
  EXPECT_EQ(chips, (QStringList{"All", "Household Staff", "Fitness & Wellness"}));

  click("connections-category-Fitness & Wellness");
  EXPECT_EQ(screen->shownIds(), (QStringList{"p2"}));
  // The search works within the chosen category: "cook" finds p1, but p2 is the only one under
  // Fitness & Wellness, so nothing is left.
  screen->setQuery("cook");
  clock.flush();
  EXPECT_TRUE(screen->shownIds().isEmpty());
  EXPECT_TRUE(test::widgetTexts(screen).contains("No one matches that. Try a different name or category."));
  // Changing the category keeps the query. With "cook" still set, All shows p1 alone and not both.
  click("connections-category-All");
  EXPECT_EQ(screen->shownIds(), (QStringList{"p1"}));
  // Numbers are searched too, and the start of one is enough: "+91 984" is how +91 98450 12345
  // begins.
  screen->setQuery("+91 984");
  clock.flush();
  EXPECT_EQ(screen->shownIds(), (QStringList{"p1"}));

  click("connection-p1");
  EXPECT_EQ(w->router->location(), "/connections/p1");
}

TEST_F(ConnectionScreensTest, RowLinesSayRoleOrCategoryRoutinesAndSummary) {
  // The category is left unset, so the first expectation also shows what an unset one reads as:
  // with no role, the row falls back to "Others".
  auto make = [](const char* role, int routines, std::optional<QString> summary, bool disconnected) {
    Connection c;
    c.id = "x";
    c.draft.name = "X";
    c.draft.role = role;
    c.activeRoutines = routines;
    c.summary = std::move(summary);
    c.disconnected = disconnected;
    return c;
  };
  EXPECT_EQ(connectionRowLines(make("", 1, std::nullopt, false)), (QStringList{"Others", "1 active routine"}));
  // An empty summary behaves like a missing one and adds no blank line. Two routines take the
  // plural.
  EXPECT_EQ(connectionRowLines(make("", 2, QString(""), false)), (QStringList{"Others", "2 active routines"}));
  // A count of zero gives no routine line at all, so the summary moves up to second place, and the
  // disconnected mark joins the role on the first line.
  EXPECT_EQ(connectionRowLines(make("Driver", 0, QString("Picked up"), true)),
            (QStringList{"Driver · Disconnected", "Picked up"}));
}

TEST_F(ConnectionScreensTest, NewOpensTheEmptyFormNeverAConnectionCalledNew) {
  go("/connections/new");
  ASSERT_TRUE(find("connection-form"));
  // The path also fits the pattern of a connection's page, with "new" as the id. A request here
  // would mean the route was matched that way.
  EXPECT_TRUE(http().requestsTo("GET", "/v1/connections/new").isEmpty());
  EXPECT_EQ(find<QLineEdit>("connection-name")->text(), "");
}

TEST_F(ConnectionScreensTest, SavingChecksTheDraftThenDuplicatesThenAdds) {
  go("/connections");
  // Pushed over the list instead of gone to, so there is a page beneath the form to return to at
  // the end.
  w->router->push("/connections/new");
  clock.advance(1s);
  struct Case {
    const char* name;
    const char* phone;
    const char* problem;
  };
  // Each row fails one check and passes those before it. Two spaces count as no name, 98765 has
  // five digits where seven are the least, and an empty phone is refused because no WhatsApp
  // number was given either.
  const Case cases[] = {
      {"  ", "+91 98765 43210", "Add a name."},
      {"Meena", "98765", "Check the number: 7 to 15 digits, with its country code."},
      {"Meena", "", "Add a phone or WhatsApp number."},
  };
  for (const Case& c : cases) {
    type("connection-name", c.name);
    type("connection-phone", c.phone);
    click("connection-save");
    EXPECT_EQ(problem(), QString(c.problem)) << c.name << " " << c.phone;
  }
  EXPECT_TRUE(http().requestsTo("POST", "/v1/connections").isEmpty());

  // Ravona's number, written another way: the notice, no request.
  type("connection-phone", "098450 12345");
  type("connection-phone", "+91 98450 12345");
  click("connection-save");
  // A duplicate is a notice with choices, not an error, so the problem line stays empty.
  EXPECT_EQ(problem(), "");
  ASSERT_TRUE(find("connection-duplicates"));
  EXPECT_TRUE(test::widgetTexts(find("connection-duplicates"))
                  .contains("This number is also saved for Ravona Devi. Nothing has been merged."));
  EXPECT_TRUE(find("connection-open-p1"));
  // Typing hides it again.
  type("connection-phone", "+91 98450 12346");
  EXPECT_FALSE(find("connection-duplicates"));
  // Back to the shared number: saving has to raise the notice again, because its keep-both button
  // is what the next step presses.
  type("connection-phone", "+91 98450 12345");
  click("connection-save");

  // The 200 ms delay leaves time to look at the form while the save is under way. The p9 reply
  // below it is for the new connection's page, which loads once the save has gone through.
  http().on("POST", "/v1/connections",
            Reply::json(Json{{"id", "p9"}, {"name", "Meena"}, {"phone", "+91 98450 12345"}}).delay(200ms));
  http().on("GET", "/v1/connections/p9", Reply::json(Json{{"id", "p9"}, {"name", "Meena"}}));
  // Pressed directly, because click() would advance 500 ms, past the reply, and the "Saving…"
  // state would be gone before it could be checked.
  find<QAbstractButton>("connection-keep-both")->click();
  clock.advance(50ms);
  EXPECT_EQ(find<QAbstractButton>("connection-save")->text(), "Saving…");
  EXPECT_FALSE(find<QAbstractButton>("connection-save")->isEnabled());
  clock.advance(1s);
  // Exactly one: the two saves that stopped at the notice sent nothing, and keeping both goes
  // straight through without another check.
  ASSERT_EQ(http().requestsTo("POST", "/v1/connections").size(), 1);
  EXPECT_EQ(bodyJson(http().requestsTo("POST", "/v1/connections").first())["name"], "Meena");
  // The form's page is replaced by the new connection's; back leads to where the form was opened.
  EXPECT_EQ(w->router->location(), "/connections/p9");
  ASSERT_TRUE(w->router->canPop());
  w->router->pop();
  clock.advance(500ms);
  EXPECT_EQ(w->router->location(), "/connections");
}

TEST_F(ConnectionScreensTest, AContactFillsTheNumberAndOnlyAnEmptyName) {
  go("/connections/new");
  // With both boxes empty the contact fills both.
  picked = PickedContact{"Asha Rao", "+91 90000 11111"};
  click("connection-pick-contact");
  EXPECT_EQ(find<QLineEdit>("connection-name")->text(), "Asha Rao");
  EXPECT_EQ(find<QLineEdit>("connection-phone")->text(), "+91 90000 11111");
  type("connection-name", "Asha");
  picked = PickedContact{"Someone Else", "+91 90000 22222"};
  click("connection-pick-contact");
  EXPECT_EQ(find<QLineEdit>("connection-name")->text(), "Asha");
  // The number always follows the latest pick, while a name already in the box stays, whoever was
  // picked.
  EXPECT_EQ(find<QLineEdit>("connection-phone")->text(), "+91 90000 22222");
}

// A number as the address book keeps it, without a country code, is a number the form saves.
TEST_F(ConnectionScreensTest, ANameAndATenDigitNationalNumberFromTheAddressBookSave) {
  go("/connections/new");
  // Ten digits lie within the 7 to 15 the form accepts, so a missing country code doesn't stop the
  // save.
  picked = PickedContact{"Asha Rao", "98765 43210"};
  click("connection-pick-contact");
  http().on("POST", "/v1/connections", Reply::json(Json{{"id", "p8"}, {"name", "Asha Rao"}, {"phone", "98765 43210"}}));
  http().on("GET", "/v1/connections/p8", Reply::json(Json{{"id", "p8"}, {"name", "Asha Rao"}}));
  click("connection-save");
  clock.advance(1s);
  EXPECT_EQ(problem(), "");
  ASSERT_EQ(http().requestsTo("POST", "/v1/connections").size(), 1);
  // The number goes out as it was picked, space included, and no country code is guessed.
  EXPECT_EQ(bodyJson(http().requestsTo("POST", "/v1/connections").first())["phone"], "98765 43210");
  EXPECT_EQ(w->router->location(), "/connections/p8");
}

TEST_F(ConnectionScreensTest, ADescriptionFillsOnlyEmptyBoxesAndOpensThePreferences) {
  go("/connections/new");
  // The reply holds a name that must lose to the typed one and an empty channel that must not end
  // up in the draft.
  http().on("POST", "/v1/connections/parse",
            Reply::json(Json{{"kind", "business"}, {"name", "Core"}, {"phone", "+91 80 4000 1234"}, {"role", "gym"},
                             {"category", "Others"}, {"channel", ""}}));
  auto* form = find<ConnectionForm>("connection-form");
  EXPECT_FALSE(form->preferences()->isOpen());
  type("connection-name", "Core Pilates");
  auto* tell = find<QPlainTextEdit>("tell-vemba-field");
  // Two characters are too few to be worth a request, so Return does nothing yet.
  tell->setPlainText("ab");
  QTest::keyClick(tell, Qt::Key_Return);
  clock.flush();
  EXPECT_TRUE(http().requestsTo("POST", "/v1/connections/parse").isEmpty());
  tell->setPlainText("my pilates studio");
  QTest::keyClick(tell, Qt::Key_Return);
  clock.advance(500ms);
  EXPECT_EQ(bodyJson(http().lastRequest()), (Json{{"text", "my pilates studio"}}));
  const ConnectionDraft d = form->draft();
  // The name was typed before the reply came, so "Core" is dropped. The phone and role were empty
  // and take the reply's values.
  EXPECT_EQ(d.name, "Core Pilates");
  EXPECT_EQ(d.phone, "+91 80 4000 1234");
  EXPECT_EQ(d.role, "gym");
  EXPECT_EQ(d.kind, ConnectionKind::business);
  EXPECT_EQ(d.category, "Others");
  // The reply's channel was empty, so the draft stays on WhatsApp.
  EXPECT_EQ(d.channel, ConnectionChannel::whatsapp);
  EXPECT_TRUE(form->preferences()->isOpen());
  EXPECT_EQ(find<QLineEdit>("connection-role")->text(), "gym");
  // The description stays in its box after it has been read, so it can be corrected and sent
  // again.
  EXPECT_EQ(tell->toPlainText(), "my pilates studio");
}

TEST_F(ConnectionScreensTest, QuietHoursArePickedOnTheClockAndNeedBothEnds) {
  go("/connections/new");
  type("connection-name", "Meena");
  type("connection-phone", "+91 98765 43210");
  click("connection-preferences");
  click("connection-quiet-start");
  auto* clockField = find<QTimeEdit>("time-picker-field");
  ASSERT_TRUE(clockField);
  // With no start set yet, the picker opens at 22:00. The end has a suggestion of its own, 07:00,
  // checked further down.
  EXPECT_EQ(clockField->time(), QTime(22, 0));
  clockField->setTime(QTime(21, 5));
  click("time-picker-set");
  auto* form = find<ConnectionForm>("connection-form");
  // Times are kept as text with two digits each for hour and minute, so 21 and 5 give "21:05".
  EXPECT_EQ(form->draft().quietStart, "21:05");
  EXPECT_TRUE(form->preferences()->clearQuietButton()->isVisibleTo(form));
  // The start alone is not enough: the save stops at the form until the end is set as well.
  click("connection-save");
  EXPECT_EQ(problem(), "Quiet hours need a start and an end.");
  click("connection-quiet-end");
  EXPECT_EQ(find<QTimeEdit>("time-picker-field")->time(), QTime(7, 0));
  click("time-picker-set");
  EXPECT_EQ(form->draft().quietEnd, "07:00");
  // Clearing empties both ends together, so the draft can't be left with half a range, and the
  // button hides since nothing remains to clear.
  click("connection-quiet-clear");
  EXPECT_EQ(form->draft().quietStart, "");
  EXPECT_EQ(form->draft().quietEnd, "");
  EXPECT_FALSE(form->preferences()->clearQuietButton()->isVisibleTo(form));
}

TEST_F(ConnectionScreensTest, AReviewedHandoffOpensWhatsAppAndIsLogged) {
  // The POST is the log entry written after the handoff, and the PATCH settles a1, the entry that
  // asked for the review.
  http().on("POST", "/v1/connections/p1/activity",
            Reply::json(Json{{"id", "a3"}, {"kind", "handoff"}, {"createdAt", "2025-06-11T08:00:00Z"}}));
  http().on("PATCH", "/v1/connections/activity/a1", Reply::json(Json{{"id", "a1"}}));
  go("/connections/p1");
  click("activity-review-a1");
  auto* message = find<QPlainTextEdit>("handoff-message");
  ASSERT_TRUE(message);
  EXPECT_EQ(message->toPlainText(), "Hi Ravona, could you make dal tomorrow?");
  EXPECT_TRUE(test::widgetTexts(find("handoff-sheet")).contains("Your private instructions are not in this message."));
  // The message is edited with spaces around it to show that both the address and the log get it
  // trimmed.
  message->setPlainText("  Dal and rice tomorrow, please ");
  click("handoff-open");
  clock.advance(1s);
  // The address holds the number as digits only, without the plus sign, and the message encoded as
  // a query: spaces become + and the comma %2C.
  ASSERT_EQ(launcher->opened.size(), 1);
  EXPECT_EQ(launcher->opened[0].first.toString(QUrl::FullyEncoded),
            "https://wa.me/919845012345?text=Dal+and+rice+tomorrow%2C+please");
  const auto logs = http().requestsTo("POST", "/v1/connections/p1/activity");
  // The log keeps the words that were handed over, not the ones the assistant proposed, and says
  // no more than that WhatsApp was opened.
  ASSERT_EQ(logs.size(), 1);
  EXPECT_EQ(bodyJson(logs[0]), (Json{{"kind", "handoff"},
                                     {"summary", "WhatsApp opened with your message. Sending is up to you."},
                                     {"request", "Dal and rice tomorrow, please"}}));
  EXPECT_EQ(http().requestsTo("PATCH", "/v1/connections/activity/a1").size(), 1);
}

// Scripts p1 with other fields over the busy back-end's record.
void scriptRavona(FakeHttpClient& http, const Json& changes) {
  // Just enough of a record for the handoff tests: one activity that needs attention, with "Hi" as
  // its message.
  Json detail{{"id", "p1"},
              {"name", "Ravona Devi"},
              {"phone", "+91 98450 12345"},
              {"activity", Json::array({Json{{"id", "a1"},
                                             {"kind", "handoff"},
                                             {"request", "Hi"},
                                             {"needsAttention", true},
                                             {"createdAt", "2025-06-11T07:30:00Z"}}})}};
  // A changed field replaces the whole value under its key, so passing "activity" would drop the
  // entry above instead of adding to it.
  for (auto it = changes.begin(); it != changes.end(); ++it) detail[it.key()] = it.value();
  http.on("GET", "/v1/connections/p1", Reply::json(detail));
}

TEST_F(ConnectionScreensTest, WhereNoAppTakesTextsTheSheetOffersToCopy) {
  // The channel is sms and the launcher opens https alone, so the sheet finds no application for
  // it.
  scriptRavona(http(), Json{{"channel", "sms"}});
  go("/connections/p1");
  click("activity-review-a1");
  EXPECT_FALSE(find("handoff-open"));
  EXPECT_TRUE(test::widgetTexts(find("handoff-sheet"))
                  .contains("This computer has no app for text messages, so Vemba can't open one. Copy the number "
                            "and message, and send it from your phone."));
  click("handoff-copy");
  auto clipboard = w->container.read(clipboardProvider);
  // The number comes first, then a blank line, then the message, ready to paste elsewhere.
  EXPECT_EQ(clipboard->text(), QString("+91 98450 12345\n\nHi"));
  EXPECT_TRUE(launcher->opened.isEmpty());
  // Copying doesn't count as a handoff, so nothing is logged.
  EXPECT_TRUE(http().requestsTo("POST", "/v1/connections/p1/activity").isEmpty());
}

TEST_F(ConnectionScreensTest, ANumberWithoutCountryCodeAsksForItBeforeWhatsApp) {
  // The leading 0 marks a national number, and a wa.me address needs the international form.
  scriptRavona(http(), Json{{"phone", "098450 12345"}});
  http().on("POST", "/v1/connections/p1/activity",
            Reply::json(Json{{"id", "a3"}, {"createdAt", "2025-06-11T08:00:00Z"}}));
  go("/connections/p1");
  click("activity-review-a1");
  ASSERT_TRUE(find("handoff-country-code"));
  click("handoff-open");
  // Without the code nothing opens.
  EXPECT_TRUE(launcher->opened.isEmpty());
  EXPECT_TRUE(test::widgetTexts(&w->window.window).contains("Add the country code to the WhatsApp number first."));
  // The sheet has to be opened again, as the refused attempt didn't leave it up for another try.
  click("activity-review-a1");
  // The code replaces the national 0 instead of going before it: +91 and 098450 12345 become
  // 919845012345.
  find<QLineEdit>("handoff-country-code")->setText("+91");
  click("handoff-open");
  ASSERT_EQ(launcher->opened.size(), 1);
  EXPECT_EQ(launcher->opened[0].first.toString(QUrl::FullyEncoded), "https://wa.me/919845012345?text=Hi");
}

TEST_F(ConnectionScreensTest, QuietHoursStopTheHandoffBeforeTheSheet) {
  const QDateTime lateEvening(QDate(2025, 6, 11), QTime(23, 15));  // local time
  // The clock moves before the page opens. 23:15 lies in a range that runs past midnight, 22:00 to
  // 07:00, where the start is later than the end.
  clock.advanceTo(lateEvening);
  scriptRavona(http(), Json{{"quietStart", "22:00"}, {"quietEnd", "07:00"}});
  go("/connections/p1");
  click("activity-review-a1");
  EXPECT_FALSE(find("handoff-sheet"));
  EXPECT_TRUE(test::widgetTexts(&w->window.window)
                  .contains(QString("It's Ravona Devi's quiet hours (22:00\u201307:00). Try again later.")));
}

TEST_F(ConnectionScreensTest, TheDrawerRowOpensTheConnectionsPage) {
  go("/chats");
  auto* shell = w->router->view()->findChild<AppShell*>();
  ASSERT_TRUE(shell);
  shell->openDrawer();
  clock.advance(1s);
  auto* row = find("nav-Trusted People and Places");
  ASSERT_TRUE(row);
  // A real mouse click at the row's centre, because the row is looked up as a plain widget and not
  // as a button.
  QTest::mouseClick(row, Qt::LeftButton);
  clock.advance(1s);
  EXPECT_EQ(w->router->location(), "/connections");
  EXPECT_TRUE(find("connections-screen"));
}

TEST_F(ConnectionScreensTest, EditingOntoAnotherNumberOffersAMergeThatSavesFirst) {
  // Both writes are scripted, as the merge is expected to save the edited form first and then fold
  // p1 into p2.
  http().on("PATCH", "/v1/connections/p1",
            Reply::json(Json{{"id", "p1"}, {"name", "Ravona Devi"}, {"phone", "+91 80 4000 1234"}}));
  http().on("POST", "/v1/connections/p2/merge", Reply::json(Json{{"id", "p2"}, {"name", "Core Pilates Studio"}}));
  http().on("GET", "/v1/connections/p2", Reply::json(Json{{"id", "p2"}, {"name", "Core Pilates Studio"}}));
  go("/connections");
  w->router->push("/connections/p1/edit");
  clock.advance(1s);
  // This is the number p2 already has, so saving brings up the notice with its offer to merge.
  type("connection-phone", "+91 80 4000 1234");
  click("connection-save");
  ASSERT_TRUE(find("connection-merge-p2"));
  click("connection-merge-p2");
  EXPECT_TRUE(test::widgetTexts(&w->window.window).contains("Merge into Core Pilates Studio?"));
  click("dialog-action");
  clock.advance(1s);
  const auto& requests = http().requests();
  // -1 stands for a request that was never sent. ASSERT_GT then proves two things at once, that
  // the merge went out and that it came after the PATCH.
  qsizetype patch = -1, merge = -1;
  for (qsizetype i = 0; i < requests.size(); ++i) {
    if (requests[i].method == "PATCH" && requests[i].url.path() == "/v1/connections/p1") patch = i;
    if (requests[i].method == "POST" && requests[i].url.path() == "/v1/connections/p2/merge") merge = i;
  }
  ASSERT_GE(patch, 0);
  ASSERT_GT(merge, patch);
  // The path names the connection that survives and the body the one that goes into it.
  EXPECT_EQ(bodyJson(requests[merge]), (Json{{"from", "p1"}}));
  EXPECT_EQ(w->router->location(), "/connections/p2");
  // The stack is the target's location, not the form pushed over.
  EXPECT_EQ(w->router->stack().size(), 2);
}

TEST_F(ConnectionScreensTest, AskingOpensTheChatAndAFailureKeepsTheWords) {
  // Replies are used in order: the first question is refused, and the second is answered after 300
  // ms so the busy state can be seen.
  http().on("POST", "/v1/connections/p1/ask",
            {Reply::json(Json{{"error", {{"code", "busy"}, {"message", "Vemba is busy right now."}}}}, 400),
             Reply::json(Json{{"conversation", {{"id", "c1"}}}}).delay(300ms)});
  go("/connections/p1");
  auto* screen = find<ConnectionDetailScreen>("connection-detail-screen");
  type("connection-ask", "Get onions tomorrow");
  QTest::keyClick(find("connection-ask"), Qt::Key_Return);
  clock.advance(500ms);
  EXPECT_TRUE(test::widgetTexts(&w->window.window).contains("Vemba is busy right now."));
  // The words stay in the box after a failure, so Return alone asks again.
  EXPECT_EQ(find<QLineEdit>("connection-ask")->text(), "Get onions tomorrow");

  QTest::keyClick(find("connection-ask"), Qt::Key_Return);
  // 100 ms into a reply that takes 300.
  clock.advance(100ms);
  // While the question is under way the page's other actions wait.
  EXPECT_TRUE(screen->busy());
  EXPECT_FALSE(find<QAbstractButton>("connection-delete")->isEnabled());
  EXPECT_FALSE(find<QAbstractButton>("connection-disconnect")->isEnabled());
  clock.advance(1s);
  const auto asks = http().requestsTo("POST", "/v1/connections/p1/ask");
  ASSERT_EQ(asks.size(), 2);
  // Each attempt carries an id of its own, even when the words are the same.
  EXPECT_NE(bodyJson(asks[0])["clientId"], bodyJson(asks[1])["clientId"]);
  EXPECT_EQ(w->router->location(), "/c/c1");
}

TEST_F(ConnectionScreensTest, APhoneQuestionIsAnsweredByADescriptionOrAPickedContact) {
  struct Case {
    const char* typed;
    std::optional<Reply> reply;
    std::optional<QString> answer;
  };
  // An answer of nullopt means the callback must not run. Where the description gives a name and a
  // number they are trimmed and joined, " Meena " becoming "Meena: 98765 43210". Without a number,
  // or when the request fails, the typed words themselves are the answer.
  const QList<Case> cases = {
      {"ab", std::nullopt, std::nullopt},  // too short to read
      {"my cook Meena, 98765 43210", Reply::json(Json{{"name", " Meena "}, {"phone", " 98765 43210 "}}),
       QStringLiteral("Meena: 98765 43210")},
      {"call the plumber", Reply::json(Json{{"name", "Plumber"}, {"phone", ""}}), QStringLiteral("call the plumber")},
      {"the usual driver", Reply::status(500), QStringLiteral("the usual driver")},
  };
  for (const Case& c : cases) {
    std::optional<QString> answered;
    // The callback writes to a local of this pass, so the field is deleted at the end of the pass.
    // That also leaves the next case with a fresh field.
    auto* field = new ContactStepField(false, [&](QString a) { answered = a; }, w->window.page);
    field->show();
    if (c.reply) http().on("POST", "/v1/connections/parse", *c.reply);
    auto* tell = field->findChild<QPlainTextEdit*>("tell-vemba-field");
    ASSERT_TRUE(tell);
    tell->setPlainText(QString::fromUtf8(c.typed));
    QTest::keyClick(tell, Qt::Key_Return);
    clock.advance(500ms);
    EXPECT_EQ(answered, c.answer) << c.typed;
    delete field;
  }
  std::optional<QString> answered;
  // Passing true marks the step as busy, which disables picking. These two fields live on the
  // stack although they have a parent: they are destroyed before the window is and take themselves
  // off the parent's child list.
  ContactStepField busy(true, [&](QString a) { answered = a; }, w->window.page);
  EXPECT_FALSE(busy.findChild<QAbstractButton*>("contact-step-pick")->isEnabled());
  ContactStepField field(false, [&](QString a) { answered = a; }, w->window.page);
  picked = PickedContact{QStringLiteral("Cook"), QStringLiteral("555 0100")};
  field.findChild<QAbstractButton*>("contact-step-pick")->click();
  clock.advance(100ms);
  EXPECT_EQ(answered, QStringLiteral("Cook: 555 0100"));
}

}  // namespace
}  // namespace vemba::connections_test
