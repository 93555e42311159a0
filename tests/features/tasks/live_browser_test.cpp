/*
 * Drives the live browser page in a routed window with scripted HTTP replies and a fake clock, and
 * checks what the user sees and what is posted. Plain tests cover the rules beneath it: which card
 * hands the page over, how a drag becomes a scroll, and how an error reads. The fixture tests
 * script the replies, open the page, then send mouse or key events to its widgets. Time moves by
 * clock.advance, after which posts() and toast() show the result.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include "core/async/fire_and_log.h"
#include "core/navigation/app_routes.h"
#include "core/network/app_exception.h"
#include "core/design/app_palette.h"
#include "core/widgets/palette_text.h"
#include "core/ui/animation_controller.h"
#include "core/widgets/vemba_toast.h"
#include "features/browser/presentation/vemba_frame_image.h"
#include "features/tasks/data/browser_task_notifier.h"
#include "features/tasks/run/live_browser_screen.h"
#include "features/tasks/run/task_input_queue.h"
#include "support/fake_clock.h"
#include "support/image_bytes.h"
#include "support/routed_window.h"
#include "support/sign_in_backend.h"
#include "support/widget_texts.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;
using Reply = FakeHttpClient::Reply;
using test::RoutedWindow;
using test::Who;

// Builds a card message in its JSON form, with an empty text. Tests list these newest first, so
// minute 5 stands before minute 1.
Json card(const char* id, const char* kind, const char* status, const char* taskId, int minute) {
  Json m = test::said(id, "card", "", minute);
  m["conversationId"] = "c9";
  m["card"] = Json{{"kind", kind}, {"status", status}, {"title", "Your turn"}, {"taskId", taskId}};
  return m;
}

Message cardMessage(const char* id, CardKind kind, CardStatus status, const char* taskId) {
  Message m;
  m.id = QString::fromUtf8(id);
  m.role = MessageRole::card;
  MessageCard c;
  c.kind = kind;
  c.status = status;
  c.taskId = QString::fromUtf8(taskId);
  m.card = c;
  return m;
}

TEST(LiveBrowserHandOver, OnlyTheNewestCheckOrTakeoverCounts) {
  using K = CardKind;
  using S = CardStatus;
  struct Case {
    const char* name;
    MessageList messages;
    HandOver expected;
  };
  // Lists here run oldest first, and the last human check or takeover decides alone: a pending
  // takeover t2 followed by an answered check t1 gives an empty result, not t2. A question card in
  // last place is skipped, so the takeover before it still counts.
  const std::vector<Case> cases{
      {"nothing", MessageList{}, HandOver{}},
      {"a pending human check", MessageList{cardMessage("a", K::humanCheck, S::pending, "t1")}, HandOver{"t1", std::nullopt}},
      {"a takeover after an older pending check",
       MessageList{cardMessage("a", K::humanCheck, S::pending, "t1"), cardMessage("b", K::takeover, S::pending, "t2")},
       HandOver{std::nullopt, "t2"}},
      {"an answered check newer than a pending takeover hides both",
       MessageList{cardMessage("a", K::takeover, S::pending, "t2"), cardMessage("b", K::humanCheck, S::answered, "t1")},
       HandOver{}},
      {"other cards are passed over",
       MessageList{cardMessage("a", K::takeover, S::pending, "t2"), cardMessage("b", K::question, S::pending, "t3")},
       HandOver{std::nullopt, "t2"}},
  };
  for (const Case& c : cases) EXPECT_EQ(handOverOf(c.messages), c.expected) << c.name;
}

TEST(LiveBrowserHandOver, DragsScrollAgainstTheirDirectionWithinBounds) {
  struct Case {
    const char* name;
    double dx, dy;
    double sentX, sentY;
  };
  // One page height of vertical drag is 900 units, with the sign turned: half a page up (-0.5)
  // sends 450. Five pages up would be 4500 and is cut to 4000.
  const std::vector<Case> cases{
      {"half a page up", 0, -0.5, 0, 450},
      {"five pages up", 0, -5, 0, 4000},
      {"a quarter page down and right", 0.25, 0.25, 100, -225},
      {"twenty widths left", -20, 0, -4000, 0},
  };
  for (const Case& c : cases) {
    const Json body = scrollForDrag(c.dx, c.dy).body();
    EXPECT_EQ(body["kind"], "scroll") << c.name;
    EXPECT_DOUBLE_EQ(body["dx"].get<double>(), c.sentX) << c.name;
    EXPECT_DOUBLE_EQ(body["dy"].get<double>(), c.sentY) << c.name;
  }
}

// The live page in the app's router over the busy back-end, conversation "c9" with a browser task that
// has a framed step; its messages are scripted per test.
class LiveBrowserTest : public ::testing::Test {
protected:
  // Reduced motion is switched on first, so the window is built under that setting. The window
  // must come next because http() reaches the fake client through its services, and serveOn and
  // the conversation reply need that client.
  LiveBrowserTest() {
    Motion::setReduceMotion(true);
    w = std::make_unique<RoutedWindow>(Who::signedIn, QSize(430, 900));
    Json task{{"id", "task-1"}, {"conversationId", "c9"}, {"goal", "Book a table"}, {"status", "running"},
              {"createdAt", "2025-06-11T08:01:00Z"}, {"elapsedMs", 35000}};
    tasks.putTask(QStringLiteral("c9"), task,
                  {Json{{"step", 1}, {"url", "https://www.opentable.com/r/lume"}, {"frameId", "f-1"}, {"action", "navigate"},
                        {"narration", "Opening the booking page"}}});
    tasks.serveOn(http());
    http().on("GET", "/v1/conversations/c9",
              Reply::json(Json{{"id", "c9"}, {"title", "Table"}, {"status", "waiting"}, {"updatedAt", "2025-06-11T09:00:00Z"}}));
  }
  // Hides the toast while its window still exists, then drops the window. The reduced-motion
  // setting is global and would carry over into later tests if it weren't restored.
  ~LiveBrowserTest() override {
    VembaToast::hide();
    w.reset();
    Motion::setReduceMotion(false);
  }
  FakeHttpClient& http() { return *w->services.http; }
  void messages(const Json& items) { http().on("GET", "/v1/conversations/c9/messages", Reply::json(Json{{"items", items}})); }
  // The thread, then its live page over it.
  void open() {
    // The thread settles for a second before the live page is pushed over it, and the page gets
    // 100 ms before its task is asked to refresh. The last two seconds let the replies arrive.
    w->router->go(AppRoutes::thread(QStringLiteral("c9")));
    clock.advance(1s);
    fireAndLog(w->router->push(AppRoutes::browser(QStringLiteral("c9"))), QStringLiteral("test push"));
    clock.advance(100ms);
    w->container.read(browserTaskProvider(QStringLiteral("c9")).notifier())->refreshSoon(true);
    clock.advance(2s);
  }
  // The page on top (a pending human check opens one from the thread by itself).
  LiveBrowserScreen* screen() {
    // The current page may be the screen itself or a widget that holds it, so both are tried; with
    // neither, the result is null.
    QWidget* page = w->router->currentPage();
    auto* s = qobject_cast<LiveBrowserScreen*>(page);
    return s ? s : page ? page->findChild<LiveBrowserScreen*>() : nullptr;
  }
  // Uses screen() without a null check, so a test must have the live page open first.
  QWidget* find(const char* name) { return screen()->findChild<QWidget*>(QString::fromLatin1(name)); }
  // isVisibleTo asks whether the widget would show if the screen did, so the answer doesn't depend
  // on the window being on display. A missing widget counts as not shown.
  bool shows(const char* name) {
    QWidget* widget = find(name);
    return widget && widget->isVisibleTo(screen());
  }
  // A click at fractions of the page.
  void tapAt(double x, double y) {
    QWidget* page = find("live-browser-frame");
    QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(int(page->width() * x), int(page->height() * y)));
  }
  // Drags from the middle of the page by a fraction of its height, negative being upward: -0.5
  // ends at the top edge, after four evenly spaced moves.
  void dragBy(double fy) {
    QWidget* page = find("live-browser-frame");
    const QPoint from(page->width() / 2, page->height() / 2);
    const QPoint to = from + QPoint(0, int(page->height() * fy));
    QTest::mousePress(page, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 4; ++i) QTest::mouseMove(page, from + (to - from) * i / 4);
    QTest::mouseRelease(page, Qt::LeftButton, {}, to);
  }
  QList<SignInBackend::Received> posts() {
    QList<SignInBackend::Received> out;
    for (const auto& r : tasks.received())
      if (r.method == "POST") out << r;
    return out;
  }
  QString toast() {
    QWidget* shown = VembaToast::current();
    return shown ? shown->accessibleName() : QString();
  }
  QAbstractButton* button(const char* name) { return screen()->findChild<QAbstractButton*>(QString::fromLatin1(name)); }

  FakeClock clock;
  SignInBackend tasks;
  std::unique_ptr<RoutedWindow> w;
};

TEST_F(LiveBrowserTest, AHumanCheckTapGoesToTheTapEndpoint) {
  messages(Json::array({card("h1", "human_check", "pending", "task-1", 5), test::said("m1", "user", "Book it", 1)}));
  open();
  ASSERT_TRUE(screen());
  EXPECT_TRUE(shows("live-browser-check"));
  EXPECT_FALSE(shows("takeover-bar"));
  EXPECT_EQ(static_cast<PaletteText*>(find("live-browser-title"))->text(), "OpenTable");
  tapAt(0.25, 0.5);
  clock.advance(100ms);
  ASSERT_EQ(posts().size(), 1);
  EXPECT_EQ(posts()[0].action, "tap");
  EXPECT_NEAR(posts()[0].body["x"].get<double>(), 0.25, 0.01);
  // Fractions of the page, which is as wide as the view.
  const double y = posts()[0].body["y"].get<double>();
  EXPECT_TRUE(y > 0 && y <= 1) << y;
  // A drag does nothing without a takeover.
  dragBy(-0.5);
  clock.advance(100ms);
  EXPECT_EQ(posts().size(), 1);
}

TEST_F(LiveBrowserTest, TakeoverInputArrivesInTheOrderGiven) {
  messages(Json::array({card("t1", "takeover", "pending", "task-1", 5), test::said("m1", "user", "Book it", 1)}));
  open();
  ASSERT_TRUE(shows("takeover-bar"));
  // Each reply is held for 300 ms, which leaves the tap still running while the drag and the text
  // queue up behind it.
  tasks.holdInputs(300ms);
  QLineEdit* field = screen()->findChild<QLineEdit*>();
  ASSERT_TRUE(field);
  tapAt(0.5, 0.5);
  dragBy(-0.5);
  // While a command runs the buttons are off; the field still takes text and sends it in turn.
  EXPECT_FALSE(button("takeover-back")->isEnabled());
  EXPECT_FALSE(button("takeover-hand-back")->isEnabled());
  EXPECT_FALSE(button("takeover-send")->isEnabled());
  field->setText(QStringLiteral(" 12 May "));
  QTest::keyClick(field, Qt::Key_Return);
  // Text of spaces alone isn't sent and stays in the field. Real text goes out exactly as typed,
  // outer spaces included, followed by a separate key command, and clears the field.
  field->setText(QStringLiteral("   "));
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(field->text(), "   ");
  field->setText(QStringLiteral("4 people"));
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_TRUE(field->text().isEmpty());
  // Six commands at 300 ms each take 1.8 s, so five seconds empty the queue.
  clock.advance(5s);

  const QList<SignInBackend::Received> sent = posts();
  ASSERT_EQ(sent.size(), 6);
  QStringList kinds;
  for (const auto& r : sent) kinds << QString::fromStdString(r.body.value("kind", std::string()));
  EXPECT_EQ(kinds, (QStringList{"tap", "scroll", "type", "key", "type", "key"}));
  // Dragged up: the remote page scrolls down (the sizes are the table's above).
  EXPECT_GT(sent[1].body["dy"].get<double>(), 0);
  EXPECT_EQ(sent[2].body["text"], " 12 May ");
  EXPECT_EQ(sent[4].body["text"], "4 people");
  // Each one only after the previous reply.
  for (int i = 1; i < sent.size(); ++i) EXPECT_GE(sent[i - 1].at.msecsTo(sent[i].at), 300) << i;
  EXPECT_TRUE(button("takeover-back")->isEnabled());

  // The send button types without Enter; Hand back hands back.
  field->setText(QStringLiteral("x"));
  // Clicking sends one type command with no key after it, so the six earlier posts grow to seven
  // and the hand-back is the eighth.
  button("takeover-send")->click();
  clock.advance(1s);
  button("takeover-hand-back")->click();
  clock.advance(1s);
  ASSERT_EQ(posts().size(), 8);
  EXPECT_EQ(posts()[6].body["kind"], "type");
  EXPECT_EQ(posts()[7].action, "handback");
}

TEST_F(LiveBrowserTest, FailuresSayWhatHappenedAndTheQueueGoesOn) {
  messages(Json::array({card("t1", "takeover", "pending", "task-1", 5), test::said("m1", "user", "Book it", 1)}));
  open();
  // The 409 brings a message of its own, which the toast repeats. The refused connection below has
  // none and gets the fallback text.
  tasks.failTaskPosts(409);
  button("takeover-back")->click();
  clock.advance(1s);
  EXPECT_EQ(toast(), "Scripted failure.");
  http().on("POST", "/v1/tasks/task-1/handback", Reply::fail(TransportErrorKind::connectionRefused));
  button("takeover-hand-back")->click();
  clock.advance(3s);
  EXPECT_EQ(toast(), "That didn’t reach the page. Try again.");
  // A failed command must release the queue: if it stayed busy, the buttons would remain off.
  EXPECT_TRUE(button("takeover-hand-back")->isEnabled());
}

TEST_F(LiveBrowserTest, OpenedDirectlyItUsesTheListAndClosesToTheThread) {
  messages(Json::array({test::said("m1", "user", "Book it", 1)}));
  // Using go rather than push means no thread was opened underneath first, yet Escape must still
  // lead to it.
  w->router->go(AppRoutes::browser(QStringLiteral("c2")));
  clock.advance(2s);
  ASSERT_TRUE(screen());
  EXPECT_FALSE(shows("takeover-bar"));
  EXPECT_FALSE(shows("live-browser-check"));
  // "c2" is working in the list and has no frame yet.
  EXPECT_TRUE(test::showsText(screen(), QStringLiteral("Opening the browser…")));
  QTest::keyClick(screen(), Qt::Key_Escape);
  EXPECT_EQ(w->router->location(), AppRoutes::thread(QStringLiteral("c2")));
}

// The page is clipped to the rounded corners of its area, whatever the picture.
TEST_F(LiveBrowserTest, ThePageShowsWithinRoundedCorners) {
  QImage picture(1200, 4000, QImage::Format_RGB32);
  picture.fill(Qt::red);
  const QByteArray jpeg = test::imageBytes(picture, "JPEG");
  http().on("GET", "/v1/browser/frames/*", Reply::text(200, jpeg, "image/jpeg"));
  messages(Json::array({test::said("m1", "user", "Book it", 1)}));
  open();
  auto* image = screen()->findChild<VembaFrameImage*>();
  ASSERT_TRUE(image);
  // Two clocks move here: qWaitFor runs the real event loop, and the condition pushes the fake
  // clock on by 10 ms per poll until the picture has been painted. Grabbing earlier could catch
  // the area without it.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    clock.advance(10ms);
    return image->painted();
  }));
  QWidget* area = find("live-browser-page");
  const QImage shot = area->grab().toImage();
  const QColor background = AppPalette::of(area).background;
  const int w = shot.width() - 1, h = shot.height() - 1;
  for (const QPoint& corner : {QPoint(0, 0), QPoint(w, 0), QPoint(0, h), QPoint(w, h)})
    EXPECT_EQ(shot.pixelColor(corner), background) << corner.x() << "," << corner.y();
  // Points on the edges and one 20 pixels in from a corner must show the picture, so too large a
  // radius fails. JPEG is lossy, hence a threshold instead of an exact red.
  for (const QPoint& inside : {QPoint(w / 2, 0), QPoint(0, h / 2), QPoint(w / 2, h / 2), QPoint(w - 20, 20)})
    EXPECT_GT(shot.pixelColor(inside).red(), 200) << inside.x() << "," << inside.y();
}

// An AppException's message is shown as it is, while the text of a runtime_error, here "x", is
// kept from the user and replaced by the general sentence.
TEST(TaskInputQueueText, ErrorsReadAsTheirOwnMessageOrTheFallback) {
  EXPECT_EQ(TaskInputQueue::failureText(std::make_exception_ptr(AppException(QStringLiteral("Task ended")))), "Task ended");
  EXPECT_EQ(TaskInputQueue::failureText(std::make_exception_ptr(std::runtime_error("x"))),
            "That didn’t reach the page. Try again.");
}

}  // namespace
}  // namespace vemba
