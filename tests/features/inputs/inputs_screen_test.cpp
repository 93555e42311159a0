/*
 * Opens the inputs page inside the routed app window and checks teaching by the composer, the
 * mailbox chips, the connect pill and the count line. HTTP replies are scripted and time stands
 * still until a test advances the clock. Home is shown first and reads the app list itself, so a
 * test that changes the apps reply may also have to refresh the provider before it calls go().
 */
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTest>

#include "core/async/fire_and_log.h"
#include "core/widgets/palette_text.h"
#include "features/apps/presentation/apps_notifier.h"
#include "features/composer/presentation/composer_page.h"
#include "features/composer/presentation/thread_composer.h"
#include "features/inputs/presentation/inputs_screen.h"
#include "support/fake_clock.h"
#include "support/routed_window.h"
#include "support/widget_texts.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;
using Reply = FakeHttpClient::Reply;
using test::RoutedWindow;
using test::Who;

// The slug serves as the name too, and the fields in extra are written last, so they replace a
// default of the same key.
Json app(const char* slug, bool connected, Json extra = Json::object()) {
  Json out{{"slug", slug}, {"name", slug}, {"connected", connected}};
  for (auto it = extra.begin(); it != extra.end(); ++it) out[it.key()] = it.value();
  return out;
}

struct InputsScreenTest : ::testing::Test {
  // The defaults give one known memory and no apps. A test replaces a reply by scripting the same
  // path again before go().
  InputsScreenTest() : w(Who::signedIn, QSize(420, 900)) {
    http().on("GET", "/v1/memories", Reply::json(Json{{"items", {{{"id", "m1"}, {"text", "Likes tea"}}}}}));
    http().on("GET", "/v1/apps", Reply::json(Json{{"items", Json::array()}}));
  }
  // The second gives the page change and the first fetches time to finish.
  void go() {
    w.router->go(QStringLiteral("/inputs"));
    clock.advance(1s);
  }
  template <class T = QWidget>
  T* find(const QString& name) {
    return w.window.window.findChild<T*>(name);
  }
  InputsScreen* screen() { return find<InputsScreen>("inputs-screen"); }
  // Sends as a user does, with Return in the focused field. The flush after setPlainText lets the
  // composer take in the text before the key arrives; the last one starts the request but doesn't
  // pass a delayed reply.
  void send(const QString& text) {
    ThreadComposer* composer = screen()->page()->composer();
    composer->field()->setPlainText(text);
    clock.flush();
    composer->field()->setFocus();
    QTest::keyClick(composer->field(), Qt::Key_Return);
    clock.flush();
  }
  QString field() { return screen()->page()->composer()->field()->toPlainText(); }
  FakeHttpClient& http() { return *w.services.http; }

  // Declared before the window, so the fake time is in place when the window's timers are first
  // set and is still there when they go.
  FakeClock clock;
  RoutedWindow w;
};

// A failed teach shows its error; the composer, which cleared its field when it sent, stays as it is.
TEST_F(InputsScreenTest, AFailedTeachShowsItsErrorAndASuccessSaysLearned) {
  // Used in order: a refusal after 100 ms, then a success. The delay lets the test see the field
  // already empty while the first request is still running.
  http().on("POST", "/v1/memories",
            {Reply::json(Json{{"error", {{"message", "Memory is full"}}}}, 400).delay(100ms),
             Reply::json(Json{{"id", "m2"}, {"text", "Flies aisle"}})});
  go();
  ASSERT_TRUE(screen());
  EXPECT_EQ(find<PaletteText>("inputs-count")->text(), "1 thing learned about you");
  send(QStringLiteral("  Flies aisle  "));
  EXPECT_EQ(field(), "");
  clock.advance(200ms);
  EXPECT_EQ(field(), "");
  EXPECT_TRUE(test::showsText(&w.window.window, "Memory is full"));
  send(QStringLiteral("Flies aisle"));
  clock.advance(200ms);
  EXPECT_TRUE(test::showsText(&w.window.window, "Learned."));
  // The scripted GET still lists a single memory, so the 2 comes from adding the one the POST
  // returned. The refused attempt added nothing.
  EXPECT_EQ(find<PaletteText>("inputs-count")->text(), "2 things learned about you");
  EXPECT_EQ(Json::parse(http().requestsTo("POST", "/v1/memories").last().body.toStdString()), (Json{{"text", "Flies aisle"}}));
}

// A connected mailbox with accounts gives a chip for each address, and one without accounts gives
// a chip with its slug. The unconnected gmail and the connected slack, which is no mailbox, give
// none. "Gmail" with a capital shows that case doesn't matter.
TEST_F(InputsScreenTest, MailboxesShowOneChipPerAddressElseTheDashedConnectPill) {
  http().on("GET", "/v1/apps",
            Reply::json(Json{{"items",
                              {app("Gmail", true, Json{{"accounts", {{{"id", "a1"}, {"address", "ana@work.test"}},
                                                                     {{"id", "a2"}, {"address", "ana@home.test"}}}}}),
                               app("outlook", true), app("gmail", false), app("slack", true)}}}));
  // Home, the first page, read the list before this one was scripted.
  fireAndLog(w.container.read(appsProvider.notifier())->refresh(), QStringLiteral("apps refresh"));
  go();
  QStringList chips;
  // The prefix "inputs-mailbox-" is 15 characters long, so mid(15) leaves the address or slug.
  for (QWidget* c : w.window.window.findChildren<QWidget*>())
    if (c->objectName().startsWith("inputs-mailbox-")) chips.append(c->objectName().mid(15));
  EXPECT_EQ(chips, (QStringList{"ana@work.test", "ana@home.test", "outlook"}));
  EXPECT_FALSE(find("inputs-connect-email"));
}

TEST_F(InputsScreenTest, AppsThatFailedToLoadEarlierAreAskedForAgain) {
  http().on("GET", "/v1/apps", Reply::json(Json{{"error", {{"message", "down"}}}}, 500));
  fireAndLog(w.container.read(appsProvider.notifier())->refresh(), QStringLiteral("apps refresh"));
  clock.flush();
  // The test is worth something only if the provider really holds an error by now; otherwise the
  // page would have no reason to ask again.
  ASSERT_TRUE(w.container.read(appsProvider).hasError());
  http().on("GET", "/v1/apps", Reply::json(Json{{"items", {app("gmail", true)}}}));
  // Counted after the failed requests, so that the + 1 below is the page's own single retry.
  const qsizetype before = http().requestsTo("GET", "/v1/apps").size();
  go();
  EXPECT_EQ(http().requestsTo("GET", "/v1/apps").size(), before + 1);
  EXPECT_TRUE(find("inputs-mailbox-gmail"));
  EXPECT_FALSE(find("inputs-connect-email"));
}

TEST_F(InputsScreenTest, WithoutAMailboxTheConnectPillOpensTheConnectors) {
  http().on("GET", "/v1/apps", Reply::json(Json{{"error", {{"message", "down"}}}}, 500));
  go();
  auto* connect = find<QAbstractButton>("inputs-connect-email");
  ASSERT_TRUE(connect);
  // The sources keep their natural height in their shared row.
  for (const ImportAssistant& a : inputsSources()) {
    QWidget* card = find(InputsScreen::sourceKey(a));
    ASSERT_TRUE(card);
    // The comparison alone would pass for a card with no size hint, whose height is -1; the floor
    // of 40 catches a row squeezed flat.
    EXPECT_GE(card->height(), card->sizeHint().height()) << a.id.toStdString();
    EXPECT_GT(card->height(), 40) << a.id.toStdString();
  }
  connect->click();
  clock.advance(1s);
  EXPECT_EQ(w.router->path(), "/connectors");
  // Something to go back to proves that the connectors were put on top of the inputs page and
  // didn't replace it.
  EXPECT_TRUE(w.router->canPop());
}

// Only exactly 1 is singular; 0 takes the plural like the larger numbers.
TEST(InputsScreenCountTest, CountLineHasASingular) {
  EXPECT_EQ(InputsScreen::countLine(1), "1 thing learned about you");
  EXPECT_EQ(InputsScreen::countLine(0), "0 things learned about you");
  EXPECT_EQ(InputsScreen::countLine(12), "12 things learned about you");
}

}  // namespace
}  // namespace vemba
