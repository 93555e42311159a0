#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPointer>
#include <QTest>

#include "core/navigation/app_routes.h"
#include "core/network/app_event_dispatcher.h"
#include "core/ui/animation_controller.h"
#include "core/widgets/vemba_toast.h"
#include "features/conversations/presentation/thread/group_tabs.h"
#include "features/conversations/presentation/thread_screen.h"
#include "features/tasks/run/live_task_card.h"
#include "support/fake_clock.h"
#include "support/routed_window.h"
#include "support/sign_in_backend.h"
#include "support/widget_texts.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;
using Reply = FakeHttpClient::Reply;

Json inC9(Json message) {
  message["conversationId"] = "c9";
  return message;
}

// Conversation "c9" in the app's router: the user's request, a running browser task with a framed step,
// and whatever else a test adds to the thread.
class ThreadRunCardTest : public ::testing::Test {
protected:
  ThreadRunCardTest() {
    Motion::setReduceMotion(true);
    w = std::make_unique<test::RoutedWindow>(test::Who::signedIn, QSize(430, 1000));
    tasks.putTask(QStringLiteral("c9"),
                  Json{{"id", "task-1"}, {"conversationId", "c9"}, {"goal", "Book a table"}, {"status", "running"},
                       {"createdAt", "2025-06-11T08:01:02Z"}, {"elapsedMs", 5000}},
                  {Json{{"step", 1}, {"url", "https://www.opentable.com/r/lume"}, {"frameId", "f-1"},
                        {"action", "navigate"}, {"narration", "Opening the booking page"}}});
    tasks.serveOn(http());
    dispatcher = std::make_unique<AppEventDispatcher>(w->container);
  }
  ~ThreadRunCardTest() override {
    VembaToast::hide();
    dispatcher.reset();
    w.reset();
    Motion::setReduceMotion(false);
  }
  FakeHttpClient& http() { return *w->services.http; }
  void thread(const char* status, Json items) {
    http().on("GET", "/v1/conversations/c9",
              Reply::json(Json{{"id", "c9"}, {"title", "Table"}, {"status", status}, {"updatedAt", "2025-06-11T09:00:00Z"}}));
    http().on("GET", "/v1/conversations/c9/messages", Reply::json(Json{{"items", items}}));
  }
  void event(const char* type, const Json& data) {
    dispatcher->dispatch(
        AppEvent::fromJson(Json{{"seq", ++seq}, {"type", type}, {"conversationId", "c9"}, {"data", data}}));
    clock.advance(1s);
  }
  void turn(const char* status) {
    event("conversation.updated",
          Json{{"id", "c9"}, {"title", "Table"}, {"status", status}, {"updatedAt", "2025-06-11T09:05:00Z"}});
  }
  ThreadScreen* screen() {
    QWidget* page = w->router->currentPage();
    auto* found = qobject_cast<ThreadScreen*>(page);
    return found ? found : (page ? page->findChild<ThreadScreen*>() : nullptr);
  }
  LiveTaskCard* card() { return w->window.window.findChild<LiveTaskCard*>(); }

  FakeClock clock;
  SignInBackend tasks;
  std::unique_ptr<test::RoutedWindow> w;
  std::unique_ptr<AppEventDispatcher> dispatcher;
  int seq = 100;
};

// The user's stop marks the run that was running as stopped, and only that one: a stop that fails
// marks nothing, and a later request is a new run.
TEST_F(ThreadRunCardTest, AStopMarksOnlyTheRunItStopped) {
  struct Case {
    const char* name;
    bool stopFails;
    BrowseState afterIdle;  // the task still reads as running
  };
  for (const Case& c : {Case{"the stop fails", true, BrowseState::done},
                        Case{"the stop goes through", false, BrowseState::stopped}}) {
    SCOPED_TRACE(c.name);
    thread("working", Json::array({inC9(test::said("m1", "user", "Book a table at Trattoria Lume", 1))}));
    http().on("POST", "/v1/conversations/c9/stop",
              c.stopFails ? Reply::status(500) : Reply::json(Json{{"stopped", true}}));
    // The server's task has already moved on: its cancel is refused and it still reads as running.
    tasks.failTaskPosts(409);
    w->router->go(AppRoutes::thread(QStringLiteral("c9")));
    clock.advance(1s);
    ASSERT_TRUE(card());
    ASSERT_EQ(card()->inputs().state, BrowseState::working);

    auto* stop = card()->findChild<QAbstractButton*>(QStringLiteral("live-task-stop"));
    ASSERT_TRUE(stop);
    const qsizetype cancels = tasks.received("POST", QStringLiteral("cancel")).size();
    stop->click();
    EXPECT_EQ(card()->inputs().state, BrowseState::stopping);
    clock.advance(1s);
    EXPECT_EQ(tasks.received("POST", QStringLiteral("cancel")).size(), cancels + 1);
    turn("idle");
    EXPECT_EQ(card()->inputs().state, c.afterIdle);

    if (!c.stopFails) {
      // A new request with a frame of its own: a new run, not the stopped one.
      event("message.created", inC9(test::said("m2", "user", "Now a taxi there", 20)));
      event("browser.frame", Json{{"frameId", "f-9"}, {"url", "https://www.uber.com/"}, {"at", "2025-06-11T08:20:30Z"}});
      EXPECT_EQ(card()->inputs().state, BrowseState::done);
      EXPECT_EQ(card()->inputs().goal, "Now a taxi there");
    }
    w->router->go(QStringLiteral("/"));
    clock.advance(1s);
  }
}

// In an intent the card lives on the handled tab: its pay action opens that tab on the pending payment
// card, the card stays through the tab's rebuilds and goes back (not away) when the run is gone.
TEST_F(ThreadRunCardTest, PayOpensTheHandledTabWithTheCardLent) {
  Json payment = inC9(test::said("p1", "card", "", 2));
  payment["card"] = Json{{"kind", "payment"}, {"status", "pending"}, {"title", "Pay for the table"},
                         {"payment", {{"total", "499"}, {"site", "Lume"}}}};
  thread("working", Json::array({inC9(test::said("m1", "user", "Book a table at Trattoria Lume", 1)), payment}));
  w->router->go(AppRoutes::intent(QStringLiteral("c9")));
  clock.advance(1s);
  ThreadScreen* intent = screen();
  ASSERT_TRUE(intent);
  ASSERT_EQ(intent->layout(), ThreadLayout::group);
  QPointer<LiveTaskCard> live = card();
  ASSERT_TRUE(live);
  EXPECT_FALSE(live->isVisible());  // no card in the conversation tab's list
  EXPECT_EQ(intent->tab(), GroupTab::conversation);

  auto* pay = live->findChild<QAbstractButton*>(QStringLiteral("live-task-pay-now"));
  ASSERT_TRUE(pay);
  EXPECT_TRUE(pay->isVisibleTo(live));
  pay->click();
  clock.advance(1s);
  EXPECT_EQ(intent->tab(), GroupTab::handled);
  BeingHandledView* handled = intent->beingHandled();
  ASSERT_TRUE(handled->isVisible());
  EXPECT_TRUE(handled->liveCard() && handled->liveCard()->isAncestorOf(live));
  EXPECT_TRUE(live->isVisible());
  EXPECT_TRUE(test::showsText(handled, QStringLiteral("Needs you")));
  EXPECT_TRUE(test::showsText(handled, QStringLiteral("Pay for the table")));

  // The tab is built again for a new line of activity: the same card, still shown.
  event("message.created", inC9(test::said("a1", "activity", "Filling in the details", 3)));
  ASSERT_TRUE(live);
  EXPECT_TRUE(handled->liveCard() && handled->liveCard()->isAncestorOf(live));
  EXPECT_TRUE(live->isVisible());

  // A new request whose run has nothing yet: no run, and the card goes back to the thread, kept.
  event("message.created", inC9(test::said("m2", "user", "And a taxi after", 30)));
  ASSERT_TRUE(live);
  EXPECT_EQ(handled->liveCard(), nullptr);
  EXPECT_FALSE(live->isVisible());
  EXPECT_FALSE(handled->isAncestorOf(live));

  // Back and forth between the tabs, then the intent closes with its card.
  intent->selectTab(GroupTab::conversation);
  intent->selectTab(GroupTab::handled);
  w->router->go(QStringLiteral("/"));
  clock.advance(1s);
  EXPECT_FALSE(live);
}

}  // namespace
}  // namespace vemba
