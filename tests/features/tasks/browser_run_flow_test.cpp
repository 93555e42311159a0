/*
 * Drives browser tasks and payment cards through the app's routed window, with a scripted HTTP
 * client for the server and a fake clock for time. Each test first sets the replies, then opens a
 * thread, feeds live events through an AppEventDispatcher and reads the widgets that result.
 * Advancing the clock after each step lets the work it started finish before the checks. The
 * motion setting is shared beyond a single window, so each test turns reduced motion on at its
 * start and off at its end.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>

#include "core/navigation/app_routes.h"
#include "core/network/app_event_dispatcher.h"
#include "core/ui/animation_controller.h"
#include "core/widgets/vemba_toast.h"
#include "features/tasks/run/live_browser_screen.h"
#include "features/tasks/presentation/payment_card.h"
#include "features/tasks/presentation/upi_launcher_provider.h"
#include "features/tasks/run/live_task_card.h"
#include "support/fake_clock.h"
#include "support/routed_window.h"
#include "support/browser_backend.h"
#include "support/sign_in_backend.h"
#include "support/widget_texts.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;
using Reply = FakeHttpClient::Reply;

// A whole run in the app's router: the user's message, the server's task with framed steps and live
// events, the card in the thread, the live page opened from it, a takeover handed back, the end.
TEST(BrowserRunFlow, FromTheMessageToItsSummary) {
  // Reduced motion keeps running animations from deciding what the checks see.
  Motion::setReduceMotion(true);
  FakeClock clock;
  SignInBackend tasks;
  auto w = std::make_unique<test::RoutedWindow>(test::Who::signedIn, QSize(430, 1000));
  FakeHttpClient& http = *w->services.http;
  Json asked = test::said("m1", "user", "Book a table at Trattoria Lume for Friday", 1);
  // Moves the message into c9, the conversation whose replies are scripted below; the events and
  // the task carry the same id.
  asked["conversationId"] = "c9";
  http.on("GET", "/v1/conversations/c9",
          Reply::json(Json{{"id", "c9"}, {"title", "Table"}, {"status", "working"}, {"updatedAt", "2025-06-11T09:00:00Z"}}));
  http.on("GET", "/v1/conversations/c9/messages", Reply::json(Json{{"items", Json::array({asked})}}));
  // The task's goal is shorter than the user's message on purpose: the card is later expected to
  // show the message, so the two must differ for that check to mean something.
  tasks.putTask(QStringLiteral("c9"),
                Json{{"id", "task-1"}, {"conversationId", "c9"}, {"goal", "Book a table"}, {"status", "running"},
                     {"createdAt", "2025-06-11T08:01:02Z"}, {"elapsedMs", 5000}});
  tasks.serveOn(http);
  AppEventDispatcher dispatcher(w->container);
  // Lives outside the lambda so that each server frame is dispatched once, however often hear()
  // runs: if the first call sees three frames, the next starts at index 3.
  qsizetype heard = 0;
  auto hear = [&] {
    const QList<QByteArray> frames = tasks.frames();
    for (; heard < frames.size(); ++heard) dispatcher.dispatch(AppEvent::decode(frames[heard]));
    clock.advance(2s);
  };
  // Raised before use, so the first event carries 101 and each later one a higher number.
  int seq = 100;
  // Wraps data as a live event for c9 and gives the app a second of virtual time to react.
  auto event = [&](const char* type, const Json& data) {
    dispatcher.dispatch(AppEvent::fromJson(Json{{"seq", ++seq}, {"type", type}, {"conversationId", "c9"}, {"data", data}}));
    clock.advance(1s);
  };

  w->router->go(AppRoutes::thread(QStringLiteral("c9")));
  clock.advance(1s);
  // The task's first step reaches the thread's task entry; the card shows its frame and narration.
  tasks.addStep(QStringLiteral("task-1"), Json{{"step", 1}, {"url", "https://www.opentable.com/r/lume"},
                                               {"frameId", "f-1"}, {"action", "navigate"}, {"narration", "Opening the booking page"}});
  hear();
  auto* card = w->window.window.findChild<LiveTaskCard*>();
  // The pointer is used until the end of the test, so a missing card has to stop it here.
  ASSERT_TRUE(card);
  ASSERT_TRUE(card->isVisible());
  EXPECT_EQ(card->inputs().state, BrowseState::working);
  ASSERT_TRUE(card->inputs().frame);
  EXPECT_EQ(card->inputs().frame->frameId, "f-1");
  EXPECT_EQ(card->inputs().headline, "Opening the booking page");
  // The headline follows the step's narration, but the goal is the user's own message and not the
  // task's “Book a table”.
  EXPECT_EQ(card->inputs().goal, "Book a table at Trattoria Lume for Friday");

  // The card opens the live page.
  QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(20, 20));
  clock.advance(1s);
  auto* page = qobject_cast<LiveBrowserScreen*>(w->router->currentPage());
  // The router's page may be the live screen itself or a page that wraps it, so the search goes
  // one level in when the cast fails.
  if (!page && w->router->currentPage()) page = w->router->currentPage()->findChild<LiveBrowserScreen*>();
  ASSERT_TRUE(page);
  EXPECT_EQ(w->router->location(), AppRoutes::browser(QStringLiteral("c9")));

  // The server hands the browser over; the user hands it back.
  Json takeover = test::said("t1", "card", "", 3);
  takeover["conversationId"] = "c9";
  // The card names task-1, the task shown on the open page, and is pending, which is what puts the
  // hand-back button there.
  takeover["card"] = Json{{"kind", "takeover"}, {"status", "pending"}, {"title", "Your turn"}, {"taskId", "task-1"}};
  event("message.created", takeover);
  auto* handBack = page->findChild<QAbstractButton*>(QStringLiteral("takeover-hand-back"));
  ASSERT_TRUE(handBack);
  // Clicking sends the hand-back request to the server. The test then plays the server's part and
  // marks the card answered; after that update the page no longer holds a takeover.
  handBack->click();
  clock.advance(1s);
  ASSERT_FALSE(tasks.received("POST", QStringLiteral("handback")).isEmpty());
  takeover["card"]["status"] = "answered";
  event("message.updated", takeover);
  EXPECT_FALSE(page->handOver().takeover);

  // The run ends: done, with the task's summary.
  tasks.updateTask(QStringLiteral("task-1"), Json{{"status", "done"}, {"result", {{"summary", "Booked for Friday at 8:20 pm."}}}});
  // Delivers the finished task first; the conversation then goes idle through an event of its own.
  hear();
  event("conversation.updated", Json{{"id", "c9"}, {"title", "Table"}, {"status", "idle"}, {"updatedAt", "2025-06-11T09:05:00Z"}});
  // Back to the thread, where the card found at the start is still the one on show, now with the
  // task's summary as its ending.
  w->router->pop();
  clock.advance(1s);
  EXPECT_EQ(card->inputs().state, BrowseState::done);
  EXPECT_EQ(card->inputs().ending, "Booked for Friday at 8:20 pm.");
  EXPECT_TRUE(test::showsText(card, QStringLiteral("Booked for Friday at 8:20 pm.")));
  VembaToast::hide();
  // Destroys the window while the fake clock and the scripted server still exist.
  w.reset();
  Motion::setReduceMotion(false);
}

// A Link payment card in an open thread, moved on only by the service's "message.updated" events: each
// state shows its own action or outcome.
TEST(BrowserRunFlow, ALinkPaymentMovesThroughItsStatesByLiveUpdates) {
  Motion::setReduceMotion(true);
  FakeClock clock;
  auto w = std::make_unique<test::RoutedWindow>(test::Who::signedIn, QSize(430, 1000));
  FakeHttpClient& http = *w->services.http;
  Json asked = test::said("m1", "user", "Buy the hat at Acme", 1);
  Json card = test::said("pay1", "card", "", 2);
  // The thread loads with the payment already in needs_wallet, so the first row below is checked
  // without any event.
  card["card"] = Json{{"kind", "payment"}, {"status", "pending"}, {"title", "Pay with Link"},
                      {"payment", payments::link(QStringLiteral("needs_wallet"))}};
  http.on("GET", "/v1/conversations/c1",
          Reply::json(Json{{"id", "c1"}, {"title", "Hat"}, {"status", "waiting"}, {"updatedAt", "2025-06-11T08:02:00Z"}}));
  http.on("GET", "/v1/conversations/c1/messages", Reply::json(Json{{"items", Json::array({asked, card})}}));
  AppEventDispatcher dispatcher(w->container);
  w->router->go(AppRoutes::thread(QStringLiteral("c1")));
  clock.advance(1s);

  // A row is one payment state, the card status sent with it, the object name of the part it must
  // show and the words to be found on the card.
  struct Case {
    const char* status;
    const char* cardStatus;
    const char* shown;  // a button, or the outcome line
    QString words;
  };
  // The card itself stays pending through approved, while the payment is still running, and turns
  // answered with succeeded.
  const std::vector<Case> cases{
      {"needs_wallet", "pending", "link-pay-connect", QStringLiteral("CONNECT LINK")},
      {"pending_approval", "pending", "link-pay-approve", QStringLiteral("APPROVE IN LINK")},
      {"approved", "pending", "link-pay-outcome", QString::fromUtf8("Approved — paying…")},
      {"succeeded", "answered", "link-pay-outcome", QStringLiteral("Paid $41.02 at Acme")},
  };
  int seq = 0;
  // Sends a changed copy under the same message id, pay1, so it updates the card in place. The
  // original is left untouched, and each state starts from the same base.
  auto update = [&](const char* status, const char* cardStatus) {
    Json changed = card;
    changed["card"]["status"] = cardStatus;
    changed["card"]["payment"] = payments::link(QString::fromLatin1(status));
    dispatcher.dispatch(AppEvent::fromJson(
        Json{{"seq", ++seq}, {"type", "message.updated"}, {"conversationId", "c1"}, {"data", changed}}));
    clock.advance(1s);
  };
  // Looked up afresh for each check, because an update may replace the widget and leave an older
  // pointer dangling.
  auto linkCard = [&] { return w->window.window.findChild<QWidget*>(QStringLiteral("link-pay-card")); };
  for (const Case& c : cases) {
    // The string_view makes this compare characters; two plain char pointers would be compared by
    // address.
    if (c.status != std::string_view("needs_wallet")) update(c.status, c.cardStatus);
    QWidget* shown = linkCard();
    ASSERT_TRUE(shown) << c.status;
    auto* part = shown->findChild<QWidget*>(QString::fromLatin1(c.shown));
    ASSERT_TRUE(part) << c.status;
    // Asks about visibility within the card, so a card scrolled out of view or otherwise not on
    // screen does not fail the row.
    EXPECT_TRUE(part->isVisibleTo(shown)) << c.status;
    EXPECT_TRUE(test::showsText(shown, c.words)) << c.status;
  }
  EXPECT_FALSE(linkCard()->findChild<QWidget*>(QStringLiteral("link-pay-approve"))) << "no action once it succeeded";
  VembaToast::hide();
  w.reset();
  Motion::setReduceMotion(false);
}

// Each payment a run can hand over, as the server sends it, in its own thread: the block it gets and the
// payee it names.
TEST(BrowserRunFlow, APaymentCardPicksItsBlockFromWhatTheServerSent) {
  // Each row gets its own conversation, so one window can show all the payments in turn.
  Motion::setReduceMotion(true);
  FakeClock clock;
  // No app on this machine is asked about: the desktop's handler lookup is cached for the process.
  auto w = std::make_unique<test::RoutedWindow>(
      test::Who::signedIn, QSize(430, 1000),
      std::vector<Override>{upiProbeProvider.overrideWithValue(UpiUriCheck([](QString) -> QCoro::Task<bool> { co_return false; }))});
  FakeHttpClient& http = *w->services.http;
  BrowserFrames frames;
  // Registers the one frame that the last row's payment points to.
  frames.add(QStringLiteral("qr-1"));
  frames.serveOn(http);
  // An empty payee means the row makes no claim about a payee line; the check is skipped, not
  // inverted.
  struct Case {
    const char* name;
    Json payment;
    PaymentBlock::Form form;
    QString payee;
  };
  // Three spellings of the UPI link must end in the same form and payee. Without a payee address
  // the block falls to noCode, and a payment that carries a page frame uses that frame.
  const std::vector<Case> cases{
      {"valid", payments::upi(payments::kValidUpi), PaymentBlock::Form::upi, QStringLiteral("to Trattoria Lume")},
      {"name encoded twice", payments::upi(payments::kDoubleEncodedPn), PaymentBlock::Form::upi,
       QStringLiteral("to Trattoria Lume")},
      {"scheme in capitals", payments::upi(payments::kCapitalScheme), PaymentBlock::Form::upi,
       QStringLiteral("to Trattoria Lume")},
      {"no payee address", payments::upi(payments::kNoPa), PaymentBlock::Form::noCode, QString()},
      {"the page's QR frame", payments::qrFrame(QStringLiteral("qr-1")), PaymentBlock::Form::qrFrame, QString()},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    // For i = 3 the message is pay3 in conversation c3, and its widget is looked up as
    // message-pay3. Distinct ids keep a card from an earlier thread from being taken for this one.
    const std::string id = "pay" + std::to_string(i);
    const std::string conversation = "c" + std::to_string(i);
    Json asked = test::said("m1", "user", "Book it", 1);
    asked["conversationId"] = conversation;
    Json card = test::said(id.c_str(), "card", "", 2);
    card["conversationId"] = conversation;
    card["card"] = Json{{"kind", "payment"}, {"status", "pending"}, {"title", "Pay for your table"}, {"payment", c.payment}};
    const QString path = QStringLiteral("/v1/conversations/") + QString::fromStdString(conversation);
    http.on("GET", path,
            Reply::json(Json{{"id", conversation}, {"title", "Table"}, {"status", "idle"}, {"updatedAt", "2025-06-11T08:02:00Z"}}));
    http.on("GET", path + QStringLiteral("/messages"), Reply::json(Json{{"items", Json::array({asked, card})}}));
    w->router->go(AppRoutes::thread(QString::fromStdString(conversation)));
    clock.advance(1s);
    auto* shown = w->window.window.findChild<QWidget*>(QStringLiteral("message-") + QString::fromStdString(id));
    ASSERT_TRUE(shown) << c.name;
    auto* block = shown->findChild<PaymentBlock*>();
    ASSERT_TRUE(block) << c.name;
    EXPECT_EQ(block->form(), c.form) << c.name;
    if (!c.payee.isEmpty()) {
      EXPECT_TRUE(test::showsText(shown, c.payee)) << c.name;
    }
  }
  // One request over the whole loop: the four UPI rows ask for no frame, and the last asks once.
  EXPECT_EQ(frames.asked().size(), 1) << "the QR frame is fetched for its card";
  VembaToast::hide();
  w.reset();
  Motion::setReduceMotion(false);
}

}  // namespace
}  // namespace vemba
