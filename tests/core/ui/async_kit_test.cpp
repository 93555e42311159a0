/*
 * Follows asynchronous results into widgets: runFor delivers a task's outcome to a widget,
 * ScopedTimer ties a timer to a scope, and AsyncView switches between loading, error and content.
 * In the runFor tests a Completer stands for the pending request: the test completes it with a
 * value or an error, and clock.flush() then runs the queued continuations. Until that flush,
 * nothing may be concluded about callbacks or toasts. The toast is reached through static
 * functions, so the fixture hides it after each test.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>

#include <stdexcept>

#include "core/async/abort.h"
#include "core/async/completer.h"
#include "core/network/app_exception.h"
#include "core/widgets/async_view.h"
#include "core/widgets/run_for.h"
#include "core/ui/scoped_timer.h"
#include "core/utils/debug_log.h"
#include "core/widgets/error_view.h"
#include "core/widgets/vemba_toast.h"
#include "support/fake_clock.h"
#include "support/overlay_window.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

class AsyncKitTest : public ::testing::Test {
protected:
  // The body runs before the members are destroyed, so the toast goes while its window and the
  // clock still exist.
  ~AsyncKitTest() override { VembaToast::hide(); }

  // An empty string means that no toast is showing.
  QString toastText() const { return VembaToast::current() ? VembaToast::current()->accessibleName() : QString(); }

  // Declared before the host so that it is destroyed after it; widgets may still hold timers of
  // this clock while the window is torn down.
  FakeClock clock;
  test::OverlayWindow host{QSize(420, 700)};
};

TEST_F(AsyncKitTest, RunForHandsTheResultToALiveWidget) {
  auto* widget = new QWidget(host.page);
  Completer<int> reply;
  int got = 0;
  runFor(widget, reply.future().task(), [&](int value) { got = value; });
  reply.complete(7);
  clock.flush();
  EXPECT_EQ(got, 7);
  EXPECT_EQ(VembaToast::current(), nullptr);
}

TEST_F(AsyncKitTest, AWidgetDeletedMidRequestGetsNoCallbackAndNoToast) {
  struct Case {
    const char* name;
    bool fails;
  };
  for (const Case& c : {Case{"reply", false}, Case{"failure", true}}) {
    SCOPED_TRACE(c.name);
    auto* widget = new QWidget(host.page);
    Completer<int> reply;
    int calls = 0;
    DebugLogCapture log;
    runFor(
        widget, reply.future().task(), [&](int) { ++calls; }, [&](std::exception_ptr) { ++calls; });
    // The widget goes while the request is still pending, so the result arrives with no receiver.
    delete widget;
    if (c.fails) {
      reply.completeError(AppException(u"Server unreachable"_s));
    } else {
      reply.complete(1);
    }
    clock.flush();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(VembaToast::current(), nullptr);
    // The failure is not lost: it goes to the log in place of a toast. A plain reply to a closed
    // widget must leave no such line, hence the comparison with c.fails.
    EXPECT_EQ(log.contains(u"task of a closed QWidget failed: Server unreachable"_s), c.fails);
  }
}

TEST_F(AsyncKitTest, AFailureBecomesAnErrorToastInTheWidgetsWindow) {
  auto* widget = new QWidget(host.page);
  Completer<> send;
  bool done = false;
  // No error handler is passed here, which is what selects the toast.
  runFor(widget, send.future().task(), [&] { done = true; });
  send.completeError(AppException(u"Message could not be sent"_s));
  clock.flush();
  EXPECT_FALSE(done);
  EXPECT_EQ(toastText(), u"Message could not be sent"_s);
}

TEST_F(AsyncKitTest, AnAbortedTaskIsNoFailure) {
  auto* widget = new QWidget(host.page);
  Completer<int> reply;
  int calls = 0;
  runFor(
      widget, reply.future().task(), [&](int) { ++calls; }, [&](std::exception_ptr) { ++calls; });
  // Aborted is an exception as well, but runFor filters it out: neither the error handler nor the
  // toast sees it.
  reply.completeError(Aborted());
  clock.flush();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(VembaToast::current(), nullptr);
}

TEST_F(AsyncKitTest, AThrowingResultHandlerIsAFailureToo) {
  auto* widget = new QWidget(host.page);
  Completer<int> reply;
  std::exception_ptr seen;
  // The request itself succeeds; the exception comes from the result handler and still has to
  // reach the error handler.
  runFor(
      widget, reply.future().task(), [](int) { throw AppException(u"Bad reply"_s); },
      [&](std::exception_ptr error) { seen = error; });
  reply.complete(3);
  clock.flush();
  ASSERT_TRUE(seen);
  EXPECT_EQ(VembaToast::current(), nullptr) << "a handler of its own replaces the toast";
}

TEST_F(AsyncKitTest, ScopedTimerStopsItsTimerWhenDestroyedOrReplaced) {
  int fired = 0;
  {
    // The scope ends at 0 ms, well before the timer is due at 100 ms.
    ScopedTimer timer = Clock::current().startTimer(100ms, [&] { ++fired; });
    EXPECT_TRUE(timer.isActive());
  }
  ScopedTimer periodic = Clock::current().startPeriodic(50ms, [&] { fired += 10; });
  // The periodic timer fires at 50 and 100 ms, adding 10 each time; a surviving one-shot would
  // make it 21.
  clock.advance(120ms);
  EXPECT_EQ(fired, 20) << "the dropped one-shot never fires; the periodic one fired twice";
  // Assigning stops the periodic timer first. By 320 ms it would have fired at 150, 200, 250 and
  // 300 and added 40; instead the new one-shot adds 100 once, giving 120.
  periodic = Clock::current().startTimer(10ms, [&] { fired += 100; });
  clock.advance(200ms);
  EXPECT_EQ(fired, 120);
  ScopedTimer moved = std::move(periodic);
  EXPECT_FALSE(moved.isActive());
}

// The content of an AsyncView in the tests: a label showing the value.
struct CountView {
  // The label must come before the view, whose initialiser uses it. The callbacks capture this, so
  // a CountView must not be copied or moved.
  QLabel* label = new QLabel;
  int retries = 0;
  AsyncView<int> view{label, [this](const int& n) { label->setText(QString::number(n)); }, [this] { ++retries; }};
};

TEST_F(AsyncKitTest, AsyncViewShowsLoadingErrorOrContentAndKeepsTheContentWhileReloading) {
  CountView v;
  EXPECT_EQ(v.view.shown(), AsyncShown::loading);

  const auto failure = std::make_exception_ptr(AppException(u"No connection"_s));
  v.view.setValue(AsyncValue<int>::error(failure));
  ASSERT_EQ(v.view.shown(), AsyncShown::error);
  auto* error = qobject_cast<ErrorView*>(v.view.errorView());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->message(), u"No connection"_s);
  auto* retry = error->findChild<QAbstractButton*>();
  ASSERT_NE(retry, nullptr);
  EXPECT_EQ(retry->text(), u"Try again"_s);
  retry->click();
  EXPECT_EQ(v.retries, 1);

  v.view.setValue(AsyncValue<int>::data(4));
  EXPECT_EQ(v.view.shown(), AsyncShown::content);
  EXPECT_EQ(v.label->text(), u"4"_s);

  // The steps run in order on one view that already shows 4. The extra argument to loading and
  // error is the value kept from before, and its presence is what keeps the content up.
  struct Step {
    const char* name;
    AsyncValue<int> value;
    QString text;
  };
  const Step steps[] = {
      {"reload keeps the content", AsyncValue<int>::loading(4), u"4"_s},
      {"failed reload keeps the content", AsyncValue<int>::error(failure, 4), u"4"_s},
      {"new data", AsyncValue<int>::data(5), u"5"_s},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    v.view.setValue(step.value);
    EXPECT_EQ(v.view.shown(), AsyncShown::content);
    EXPECT_EQ(v.label->text(), step.text);
  }
  // With no earlier value to carry, loading replaces the content again.
  v.view.setValue(AsyncValue<int>::loading());
  EXPECT_EQ(v.view.shown(), AsyncShown::loading);
}

}  // namespace
}  // namespace vemba
