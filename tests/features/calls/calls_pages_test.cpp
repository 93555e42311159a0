/*
 * Drives the calls screens as a user would, by clicks, keys and typed text, inside a window with
 * the app's router. A test scripts the HTTP replies, goes to a location, lets virtual time pass so
 * that the page can load, then looks widgets up by object name. What it checks is what the user
 * would see, together with the requests sent, the analytics, the clipboard and the links opened.
 * Scripts have to be in place before the step that asks for them, and a set-up that Home has
 * already read is replaced through serveSetup.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "core/navigation/page_refresh.h"
#include "core/ui/animation_controller.h"
#include "core/widgets/empty_view.h"
#include "core/widgets/error_view.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/pill_button.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/search_pill.h"
#include "core/widgets/vemba_toast.h"
#include "features/calls/data/forward_setup.h"
#include "features/calls/pages/call_detail_screen.h"
#include "features/calls/pages/call_settings_screen.h"
#include "features/calls/pages/calls_screen.h"
#include "features/calls/pages/place_call_sheet.h"
#include "features/calls/presentation/call_result_card.h"
#include "features/calls/presentation/call_row.h"
#include "features/calls/presentation/calls_notifier.h"
#include "features/calls/presentation/forward_steps.h"
#include "features/foryou/presentation/foryou_notifier.h"
#include "features/home/presentation/home_providers.h"
#include "support/calls_backend.h"
#include "support/fake_call_audio.h"
#include "support/fake_clock.h"
#include "support/fake_url_launcher.h"
#include "support/recording_analytics.h"
#include "support/routed_window.h"
#include "support/widget_texts.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;
using Reply = FakeHttpClient::Reply;
using test::RoutedWindow;
using test::Who;

Json callsOf(const QList<Json>& calls) {
  Json items = Json::array();
  for (const Json& c : calls) items.push_back(c);
  return Json{{"items", items}};
}

// A call still under way: what a finished call would hold is nulled, then extra is laid over the
// result, so a member given by the test wins.
Json unfinished(const char* id, const Json& extra = Json::object()) {
  Json c = CallsBackend::call(QString::fromLatin1(id), {{"status", "in-progress"}, {"endedAt", nullptr}, {"summary", nullptr},
                                                         {"durationSeconds", nullptr}, {"hasRecording", false}});
  for (auto it = extra.begin(); it != extra.end(); ++it) c[it.key()] = it.value();
  return c;
}

// The calls pages in the app's own router (virtual time), with a dialler behind a link opener the test
// sets up and the analytics recorded.
class CallsPagesTest : public ::testing::Test {
protected:
  CallsPagesTest() {
    // Reduced motion is a switch for the whole process. It is set before the window is built and
    // put back in the destructor, or it would carry over into later tests.
    Motion::setReduceMotion(true);
    w = std::make_unique<RoutedWindow>(
        Who::signedIn, QSize(430, 1400),
        std::vector<Override>{homeForYouTurnProvider.overrideWithValue(std::optional<Duration>()),
                              forYouCardsProvider.overrideWith([](Ref&) { return std::optional<QList<ForYouCard>>(); }),
                              urlLauncherProvider.overrideWithValue(std::shared_ptr<UrlLauncher>(launcher)),
                              analyticsProvider.overrideWithValue(std::shared_ptr<Analytics>(analytics)), audios.override()});
    // No tel links at first, so the pages find no dialler. A test that wants one sets this list
    // before it opens the page.
    launcher->openable = {QStringLiteral("https")};
  }
  ~CallsPagesTest() override {
    // The toast is hidden while its window still stands, then the window goes, and the motion
    // switch is put back last.
    VembaToast::hide();
    w.reset();
    Motion::setReduceMotion(false);
  }

  void go(const QString& location) {
    w->router->go(location);
    clock.advance(1s);
  }
  QWidget* root() { return &w->window.window; }
  // Gives the first match that is not hidden within the window, or null. EXPECT_FALSE(find(...))
  // therefore means the widget is not shown; a hidden one may still exist under that name.
  template <class T = QWidget>
  T* find(const QString& name) {
    for (T* found : root()->findChildren<T*>(name))
      if (found->isVisibleTo(root())) return found;
    return nullptr;
  }
  // The asserts end this helper but not the test that called it. A disabled button is refused here
  // because click() on one would do nothing, and the test would fail later in a place that says
  // less.
  void click(const QString& name) {
    auto* button = find<QAbstractButton>(name);
    ASSERT_TRUE(button) << name.toStdString() << " in " << test::widgetTexts(root()).join('|').toStdString();
    ASSERT_TRUE(button->isEnabled()) << name.toStdString();
    button->click();
    clock.advance(500ms);
  }
  // False for a button that is missing or hidden as well as for one that is disabled.
  bool enabled(const QString& name) {
    auto* button = find<QAbstractButton>(name);
    return button && button->isEnabled();
  }
  // The key may name the field or the editor inside it. Hidden fields are looked at too, and the
  // last match is the one typed into.
  void type(const QString& key, const QString& text) {
    QWidget* field = nullptr;
    for (VembaField* f : root()->findChildren<VembaField*>())
      if (f->editor()->objectName() == key || f->objectName() == key) field = f;
    ASSERT_TRUE(field) << key.toStdString();
    static_cast<VembaField*>(field)->setText(text);
    clock.advance(50ms);
  }
  QString toast() {
    QWidget* shown = VembaToast::current();
    return shown ? shown->accessibleName() : QString();
  }
  QString textOf(const QString& name) {
    auto* text = find<PaletteText>(name);
    return text ? text->text() : QString();
  }
  QString location() { return w->router->location(); }
  // Keeps the captures whose name starts with "call", so that what other parts of the app record
  // does not disturb the lists compared.
  QStringList events() const {
    QStringList names;
    for (const auto& c : analytics->calls)
      if (c.op == QStringLiteral("capture") && c.name.startsWith(QStringLiteral("call"))) names << c.name;
    return names;
  }
  Json propertiesOf(const char* name) const {
    for (auto it = analytics->calls.rbegin(); it != analytics->calls.rend(); ++it)
      if (it->name == QLatin1String(name)) return it->properties.value_or(Json());
    return Json();
  }
  FakeHttpClient& http() { return *w->services.http; }
  // Home already holds the set-up: a new script is read again.
  void serveSetup(const Json& setup) {
    http().on("GET", "/v1/calls/inbound/number", Reply::json(setup));
    w->container.invalidate(forwardSetupProvider);
    clock.advance(100ms);
  }
  // The old query is selected and removed first, so text replaces it. Going through key events
  // makes the field react as it does to typing.
  void search(const QString& text) {
    QLineEdit* field = calls()->search()->field();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
  }
  CallsScreen* calls() { return root()->findChild<CallsScreen*>(); }

  // Declared first, so virtual time is there before the other members and outlasts them.
  FakeClock clock;
  FakeCallAudios audios;
  std::shared_ptr<FakeUrlLauncher> launcher = std::make_shared<FakeUrlLauncher>();
  std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
  std::unique_ptr<RoutedWindow> w;
};

TEST_F(CallsPagesTest, TheListShowsEachCallsRowAndSearchesThem) {
  http().on("GET", "/v1/calls",
            Reply::json(callsOf({unfinished("live", {{"callerName", "trattoria lume,"}}),
                                 CallsBackend::call("missed", {{"status", "no-answer"}, {"callerName", "Velisa the cook"},
                                                               {"summary", nullptr}, {"durationSeconds", 0},
                                                               {"direction", "inbound"}}),
                                 CallsBackend::call("failed", {{"status", "failed"}, {"callerName", ""}, {"to", "+91 (80) 4000-1234"},
                                                               {"summary", nullptr}, {"durationSeconds", nullptr}}),
                                 CallsBackend::call("done", {{"callerName", "Dr. Rao"}})})));
  go("/calls");
  ASSERT_TRUE(calls());
  EXPECT_EQ(calls()->shownIds(), (QStringList{"live", "missed", "failed", "done"}));
  struct Row {
    const char* id;
    QStringList tags;
    const char* line;
  };
  // A finished call shows its summary as the line and its length as a tag, 95 seconds as 1:35. The
  // other three have no summary, so the line falls back to the state, which is then a tag as well.
  // A duration of 0, as in the missed call, gives no length tag.
  const Row rows[] = {
      {"live", {"On the call", "Called by Vemba"}, "On the call"},
      {"missed", {"Didn't pick up", "Answered by Vemba"}, "Didn't pick up"},
      {"failed", {"Couldn't connect", "Called by Vemba"}, "Couldn't connect"},
      {"done", {"Called by Vemba", "1:35"}, "Booked a table for two at eight."},
  };
  for (const Row& r : rows) {
    auto* row = find<CallRow>(CallRow::rowKey(QString::fromLatin1(r.id)));
    ASSERT_TRUE(row) << r.id;
    EXPECT_EQ(row->tags(), r.tags) << r.id;
    EXPECT_EQ(row->line(), QString::fromUtf8(r.line)) << r.id;
  }

  struct Search {
    const char* query;
    QStringList ids;
  };
  // " COOK " finds "Velisa the cook", so the query is trimmed and its case ignored; 400 finds a
  // call by the digits of +91 (80) 4000-1234.
  const Search searches[] = {{" COOK ", {"missed"}}, {"98", {}}, {"400", {"failed"}}, {"", {"live", "missed", "failed", "done"}}};
  for (const Search& s : searches) {
    search(QString::fromUtf8(s.query));
    EXPECT_EQ(calls()->shownIds(), s.ids) << s.query;
    // The note must be there exactly when no row is left, so both directions are checked for each
    // query.
    EXPECT_EQ(find("calls-no-match") != nullptr, s.ids.isEmpty()) << s.query;
  }
  search(QStringLiteral(" nobody "));
  EXPECT_EQ(textOf("calls-no-match"), QStringLiteral("No calls match \"nobody\"."));
  // Takes the filter away again, as the row that gets the key press below has to be visible to be
  // found.
  search(QString());

  // Enter on a focused row opens the call.
  auto* done = find<CallRow>(QStringLiteral("call-done"));
  done->setFocus();
  QTest::keyClick(done, Qt::Key_Return);
  clock.advance(1s);
  EXPECT_EQ(location(), QStringLiteral("/calls/done"));
}

TEST(CallRowTest, ALongSummaryTakesTwoLinesAndAShortOneOne) {
  const QDateTime now = QDateTime(QDate(2025, 6, 11), QTime(10, 0), Qt::UTC);
  // Builds the same row around a different summary each time, so a difference in height can come
  // from the summary alone.
  auto rowWith = [&](const Json& summary) {
    return std::make_unique<CallRow>(PhoneCall::fromJson(CallsBackend::call("k1", {{"summary", summary}})), now, [] {});
  };
  const int one = rowWith("Booked.")->heightForWidth(390);
  // One run of 200000 characters has no space to break at, and the next text hides its first word
  // behind 4000 spaces. Both must end up at the same two lines, however long the text is.
  const int huge = rowWith(std::string(200000, 'x'))->heightForWidth(390);
  const int words = rowWith(std::string(4000, ' ') + "word " + std::string(3000, 'y'))->heightForWidth(390);
  EXPECT_GT(huge, one);
  EXPECT_EQ(huge, words);
  // 13 * 1.4 is 18.2, the height of one line. A second extra line would give 36.4, far outside the
  // tolerance of 1.
  EXPECT_NEAR(huge - one, 13 * 1.4, 1.0) << "one more line, no more";
}

TEST_F(CallsPagesTest, FailedEmptyAndTheBanner) {
  serveSetup(Json{{"phone", "+919876543210"}});
  http().on("GET", "/v1/calls", Reply::json(Json{{"error", {{"message", "The calls are resting."}}}}, 503));
  // Home may have read the list already, so it is dropped here to make sure that the 503 is what
  // the page gets.
  w->container.invalidate(callsProvider);
  go("/calls");
  clock.advance(10s);
  ASSERT_TRUE(calls());
  EXPECT_FALSE(find("calls-setup")) << "the number is saved";
  ASSERT_TRUE(calls()->findChild<ErrorView*>()) << test::widgetTexts(calls()).join('|').toStdString();
  auto* error = calls()->findChild<ErrorView*>();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message(), QStringLiteral("The calls are resting."));

  http().on("GET", "/v1/calls", Reply::json(callsOf({})));
  // The page itself must take up the refresh, hence the assert on the result. The error view then
  // gives way to the empty one without the page being opened again.
  ASSERT_TRUE(PageRefresh::run(calls(), nullptr)) << "F5";
  clock.advance(2s);
  EXPECT_TRUE(calls()->findChild<EmptyView*>());
  EXPECT_TRUE(test::widgetTexts(calls()).contains(QStringLiteral("No calls yet")));

  // This set-up has a line but no phone, which is what brings the banner up, on the page that is
  // already open.
  serveSetup(Json{{"line", "+91 80 4718 2290"}});
  ASSERT_TRUE(find("calls-setup")) << "a set-up without a number";
  click("calls-setup");
  EXPECT_EQ(location(), QStringLiteral("/calls/settings"));
}

TEST_F(CallsPagesTest, PlacingACallFromTheSheet) {
  http().on("GET", "/v1/calls", Reply::json(callsOf({CallsBackend::call("k1")})));
  go("/calls");
  click("calls-place");
  auto* sheet = root()->findChild<PlaceCallSheet*>();
  ASSERT_TRUE(sheet);
  struct Ready {
    const char* number;
    const char* who;
    bool ready;
  };
  // Calling needs a name that is not blank and a plausible number. The first row fails on its
  // blank name, 98765 is too short and abc has no digits; the last row passes with a leading 0 and
  // a space.
  const Ready cases[] = {{"98765 43210", "   ", false}, {"98765", "Asha", false}, {"abc", "Asha", false}, {"098765 43210", "Asha", true}};
  for (const Ready& c : cases) {
    sheet->numberField()->setText(QString::fromUtf8(c.number));
    sheet->whoField()->setText(QString::fromUtf8(c.who));
    EXPECT_EQ(sheet->callButton()->isEnabled(), c.ready) << c.number << "/" << c.who;
  }
  sheet->noteField()->setText(QStringLiteral("Ask about Saturday"));
  click("place-call-language-od");
  // The reply carries a code and a message. The sentence shown below belongs to the code, and the
  // server's "busy" does not appear.
  http().on("POST", "/v1/calls",
            Reply::json(Json{{"error", {{"code", "call_in_progress"}, {"message", "busy"}}}}, 409));
  click("place-call-go");
  EXPECT_EQ(sheet->error(), QStringLiteral("A call is already going. Wait for it to end."));
  EXPECT_EQ(textOf("place-call-error"), *sheet->error());
  // The label is back to "Call" and the fields keep their text, so the user can try again from the
  // same sheet.
  EXPECT_EQ(sheet->callButton()->text(), QStringLiteral("Call"));
  EXPECT_EQ(sheet->whoField()->text(), QStringLiteral("Asha")) << "the fields stay as typed";
  EXPECT_EQ(propertiesOf("call_place_failed").value("error", ""), "call_in_progress");
  // The number typed as 098765 43210 is sent as 9876543210, without its leading 0 and the space.
  const Json body = Json::parse(http().requestsTo("POST", "/v1/calls").last().body.toStdString());
  EXPECT_EQ(body, (Json{{"to", "9876543210"}, {"caller", "Asha"}, {"note", "Ask about Saturday"}, {"language", "od"}}));

  click("place-call-language-en");
  http().on("POST", "/v1/calls", Reply::json(unfinished("new1", {{"callerName", "Asha"}, {"startedAt", "2025-06-11T08:30:00Z"}})));
  // The new call's page opens after the POST and loads its record by itself, so that path needs a
  // script too.
  http().on("GET", "/v1/calls/new1", Reply::json(unfinished("new1", {{"callerName", "Asha"}})));
  click("place-call-go");
  clock.advance(1s);
  // English is what the server gets when no language is named, so the key is left out of the body,
  // while the event below still says "en".
  EXPECT_FALSE(Json::parse(http().requestsTo("POST", "/v1/calls").last().body.toStdString()).contains("language"));
  EXPECT_EQ(propertiesOf("call_placed"), (Json{{"call_id", "new1"}, {"language", "en"}, {"has_note", true}}));
  EXPECT_EQ(location(), QStringLiteral("/calls/new1"));
  // The list endpoint still serves k1 alone, so new1 can have come into the list only from the
  // reply to the POST.
  const auto list = w->container.read(callsProvider);
  ASSERT_TRUE(list.value());
  EXPECT_EQ(list.value()->first().id, QStringLiteral("new1")) << "in the list before its page opened";
}

TEST_F(CallsPagesTest, TurningForwardingOnSavesTheSuggestionThenAsksWhetherItWorked) {
  serveSetup(Json{{"line", "+91 80 4718 2290"}, {"suggested", "98765 43210"}, {"ringSeconds", 25}});
  http().on("PUT", "/v1/calls/inbound/number", Reply::json(Json{{"phone", "+919876543210"}}));
  go("/calls/settings");
  ASSERT_TRUE(root()->findChild<CallSettingsScreen*>());
  EXPECT_EQ(textOf("forward-number-text"), QStringLiteral("98765 43210")) << "the suggestion shows like a saved number";
  EXPECT_EQ(textOf("forward-status-title"), QStringLiteral("Off"));
  // One click does two things in order: it saves the suggested number, as none is saved yet, and
  // then hands out the code.
  click("forward-on");
  ASSERT_EQ(http().requestsTo("PUT", "/v1/calls/inbound/number").size(), 1);
  EXPECT_EQ(Json::parse(http().requestsTo("PUT", "/v1/calls/inbound/number")[0].body.toStdString()),
            (Json{{"phone", "9876543210"}}));
  // The code is made from the set-up: the line +91 80 4718 2290 goes in as 08047182290 and the 25
  // ring seconds stand before the closing #.
  EXPECT_EQ(w->services.clipboard->content, QStringLiteral("**61*08047182290**25#"));
  EXPECT_EQ(textOf("forward-number-text"), QStringLiteral("+919876543210"));
  EXPECT_TRUE(find("keypad-code")) << "the help opens";
  // The constructor allows https links and no tel links, so the code is left to be copied and
  // keyed in by hand.
  EXPECT_FALSE(find("keypad-dial")) << "no dialler on this desktop";
  EXPECT_TRUE(find("forward-confirm"));
  EXPECT_EQ(events(), (QStringList{"call_forward_number_saved", "call_forwarding_code_sent"}));

  // Saying that it failed takes the question away but stores no state: the provider stays empty,
  // neither on nor off, and the event tells what was tried and that it did not work.
  click("forward-failed");
  EXPECT_TRUE(find("keypad-code")) << "help stays open";
  EXPECT_FALSE(find("forward-confirm"));
  EXPECT_EQ(w->container.read(forwardingOnProvider), std::nullopt);
  EXPECT_EQ(propertiesOf("call_forwarding_confirmed"), (Json{{"on", true}, {"worked", false}}));

  click("forward-on");
  click("forward-confirm");
  // The confirmation goes into the preference store, so it does not depend on the page staying
  // open.
  EXPECT_EQ(w->services.store->getBool(QStringLiteral("vemba.forwardingOn.u1")), true);
  EXPECT_FALSE(find("keypad-code")) << "help closes";
  EXPECT_TRUE(find("forward-off"));
  EXPECT_EQ(textOf("forward-status-title"), QStringLiteral("On"));
  EXPECT_EQ(http().requestsTo("PUT", "/v1/calls/inbound/number").size(), 1) << "the saved number is not sent again";
}

TEST_F(CallsPagesTest, TurningOnWithoutANumberSendsNothing) {
  serveSetup(Json{{"line", "+91 80 4718 2290"}});
  go("/calls/settings");
  ASSERT_TRUE(find("forward-number"));
  EXPECT_FALSE(enabled("forward-save"));
  type("forward-number", "abcdef");
  EXPECT_FALSE(enabled("forward-save")) << "letters only";
  type("forward-number", "98765");
  // The button can be clicked with a number that is too short. The page then asks for one by a
  // toast and stops before the request, the clipboard and the question whether it worked.
  click("forward-on");
  EXPECT_EQ(toast(), QStringLiteral("Add your number first."));
  EXPECT_TRUE(http().requestsTo("PUT", "/v1/calls/inbound/number").isEmpty());
  EXPECT_FALSE(w->services.clipboard->content);
  EXPECT_FALSE(find("forward-confirm"));
  EXPECT_TRUE(enabled("forward-on")) << "the button works again";
  QStringList notes;
  for (PaletteText* t : root()->findChildren<PaletteText*>("greeting-note")) notes << t->text();
  EXPECT_EQ(notes.size(), 2) << "no name, no number";

  // The toast shows the app's own sentence for this refusal and not the server's "taken".
  http().on("PUT", "/v1/calls/inbound/number", Reply::json(Json{{"error", {{"message", "taken"}}}}, 409));
  type("forward-number", "98765 43210");
  click("forward-save");
  EXPECT_EQ(toast(), QStringLiteral("That number is already set up on another Vemba account."));
  EXPECT_EQ(root()->findChild<CallSettingsScreen*>()->numberField()->text(), QStringLiteral("98765 43210")) << "kept";
}

TEST_F(CallsPagesTest, AnAnsweredCallCountsAsOnAndATelHandlerDials) {
  launcher->openable = {QStringLiteral("tel")};
  // A call that Vemba has answered proves that forwarding works, so the status reads "Working"
  // although the user has confirmed nothing in this test.
  serveSetup(Json{{"phone", "+919876543210"},
                  {"line", "+91 80 4718 2290"},
                  {"lastAnswered", {{"at", "2025-06-11T07:55:00Z"}, {"caller", "Ravi"}}}});
  go("/calls/settings");
  EXPECT_EQ(textOf("forward-status-title"), QStringLiteral("Working"));
  EXPECT_TRUE(find("forward-off"));
  EXPECT_TRUE(find("greeting-preview"));
  click("forward-code");
  ASSERT_TRUE(find("keypad-dial"));
  EXPECT_EQ(root()->findChild<QLabel*>("keypad-code-text")->text(), QStringLiteral("##002#"));
  click("keypad-dial");
  ASSERT_FALSE(launcher->opened.isEmpty());
  // Each # has to be written as %23. A bare one would begin the fragment of the URL, and the
  // dialler would not get the code as its number.
  EXPECT_EQ(launcher->opened.last().first.toString(QUrl::FullyEncoded), QStringLiteral("tel:%23%23002%23"));

  // Without a line there is nothing to forward to, so the steps and the greeting give way to a
  // note while the page stays open.
  serveSetup(Json{{"phone", "+919876543210"}});
  clock.advance(1s);
  EXPECT_EQ(textOf("forward-no-line"), QStringLiteral("Vemba's line isn't set up on this server yet."));
  EXPECT_FALSE(find("forward-steps"));
  EXPECT_FALSE(find("greeting-preview"));
}

TEST_F(CallsPagesTest, TheResultCardFindsItsCall) {
  // An object without items gives no call to find. The card then shows what it was built with: the
  // title without its "Call with " and a subtitle without a length.
  http().on("GET", "/v1/calls", Reply::json(Json::object()));
  auto* card = new CallResultCard(QStringLiteral("c1"), QStringLiteral("Call with Trattoria Lume"),
                                  QDateTime(QDate(2025, 6, 11), QTime(8, 0), Qt::UTC));
  w->window.page->setParent(nullptr);
  card->setParent(root());
  card->show();
  clock.advance(1s);
  EXPECT_FALSE(card->shown());
  EXPECT_EQ(card->findChild<PaletteText*>("call-result-title")->text(), QStringLiteral("Trattoria Lume"));
  EXPECT_EQ(card->findChild<PaletteText*>("call-result-subtitle")->text(), QStringLiteral("Call ended"));

  // Both calls belong to conversation c1. The first started at 08:00:01, one second after the
  // card's time, so it cannot be the call the card reports; k7, from 07:50, is chosen although it
  // comes second.
  http().on("GET", "/v1/calls",
            Reply::json(callsOf({CallsBackend::call("after", {{"conversationId", "c1"}, {"startedAt", "2025-06-11T08:00:01Z"}}),
                                 CallsBackend::call("k7", {{"conversationId", "c1"}, {"startedAt", "2025-06-11T07:50:00Z"}})})));
  // The single record has a different summary from the one in the list, so the text on the card
  // tells which of the two was read.
  http().on("GET", "/v1/calls/k7", Reply::json(CallsBackend::call("k7", {{"conversationId", "c1"}, {"summary", "Table for four."},
                                                                        {"startedAt", "2025-06-11T07:50:00Z"}})));
  w->container.invalidate(callsProvider);
  clock.advance(2s);
  ASSERT_TRUE(card->shown());
  EXPECT_EQ(card->shown()->id, QStringLiteral("k7"));
  EXPECT_EQ(card->findChild<PaletteText*>("call-result-text")->text(), QStringLiteral("Table for four.")) << "the call's own entry";
  EXPECT_EQ(card->findChild<PaletteText*>("call-result-subtitle")->text(), QStringLiteral("Call ended · 1:35"));
  // Deleted while the window and the container still stand. Qt takes a deleted child out of its
  // parent, so the window does not delete it again.
  delete card;
}

}  // namespace
}  // namespace vemba
