/*
 * Checks the timing rules that the other async code relies on, first on the virtual clock and then
 * on the real one. Creating a FakeClock makes it the current clock until it is destroyed, and time
 * then moves just when a test advances it. Timers fire in order of due time, and microtasks,
 * posted events and resumed coroutines run before the next timer. The real-clock tests check the
 * microtask ordering and cancellation again inside a Qt event loop.
 */
#include "core/async/clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

#include "core/async/completer.h"
#include "core/async/scheduler.h"
#include "core/async/system_clock.h"
#include "support/fake_clock.h"

using namespace std::chrono_literals;

namespace vemba {
namespace {

// Looks up the current clock at each sleep, so a fake clock has to be installed before this is
// called and stay installed until it finishes.
QCoro::Task<> sleepThenRecord(Duration d, QList<qint64>* log, const FakeClock* clock) {
  co_await Clock::current().sleep(d);
  log->append(clock->elapsedMs());
  co_await Clock::current().sleep(d);
  log->append(clock->elapsedMs());
}

QCoro::Task<> resumeAndLog(Future<> f, QStringList* order) {
  co_await f;
  order->append("resumed");
}

}  // namespace

TEST(FakeClock, InstallsItselfAndRestoresThePreviousClock) {
  // Kept as an address, since the checks are about which clock object is current, not about its
  // time.
  Clock* before = &Clock::current();
  {
    FakeClock outer;
    EXPECT_EQ(&Clock::current(), &outer);
    {
      FakeClock inner;
      EXPECT_EQ(&Clock::current(), &inner);
    }
    EXPECT_EQ(&Clock::current(), &outer);
  }
  EXPECT_EQ(&Clock::current(), before);
  EXPECT_EQ(before, &SystemClock::instance());
}

TEST(FakeClock, FiresTimersInTimeOrderWithNowAtEachTimersTime) {
  FakeClock clock;
  const QDateTime start = clock.now();
  QStringList fired;
  auto record = [&](const char* name) {
    // The name is captured by value because it is a parameter of the outer lambda and is gone by
    // the time the timer fires. The rest are locals of the test and outlive the timers.
    return [&, name] { fired << QStringLiteral("%1@%2").arg(name).arg(start.msecsTo(clock.now())); };
  };
  clock.startTimer(300ms, record("c"));
  clock.startTimer(100ms, record("a"));
  clock.startTimer(200ms, record("b1"));
  clock.startTimer(200ms, record("b2"));  // same time: start order
  clock.startTimer(1000ms, record("late"));

  clock.advance(250ms);
  // The clock reads each timer's own due time inside its callback, so the log shows 100 and 200
  // although the advance went to 250.
  EXPECT_EQ(fired, QStringList({"a@100", "b1@200", "b2@200"}));
  EXPECT_EQ(clock.elapsedMs(), 250);
  // Reaches exactly 300, which shows that a timer due at the end of an advance still fires. The
  // one at 1000 stays pending.
  clock.advance(50ms);
  EXPECT_EQ(fired.last(), "c@300");
  EXPECT_EQ(clock.pendingTimers(), 1);
}

TEST(FakeClock, PeriodicTimerRepeatsUntilCancelledFromItsOwnCallback) {
  FakeClock clock;
  QList<qint64> ticks;
  // Declared before the timer starts so that the callback can capture it by reference and cancel
  // through it.
  TimerHandle h;
  h = clock.startPeriodic(100ms, [&] {
    ticks << clock.elapsedMs();
    if (ticks.size() == 3) h.cancel();
  });
  int oneShot = 0;
  clock.startTimer(200ms, [&] { oneShot = int(clock.elapsedMs()); });

  clock.advance(1s);
  // The advance covers ten periods, but the third tick cancels the timer, so nothing follows 300.
  EXPECT_EQ(ticks, QList<qint64>({100, 200, 300}));
  EXPECT_EQ(oneShot, 200);
  EXPECT_FALSE(h.isActive());
}

TEST(FakeClock, CancelledTimerNeverFires) {
  FakeClock clock;
  bool fired = false;
  TimerHandle h = clock.startTimer(100ms, [&] { fired = true; });
  EXPECT_TRUE(h.isActive());
  clock.advance(50ms);
  h.cancel();
  // A second cancel must do nothing.
  h.cancel();
  EXPECT_FALSE(h.isActive());
  clock.advance(1s);
  EXPECT_FALSE(fired);

  // Cancelled by an earlier timer due in the same advance.
  TimerHandle later = clock.startTimer(200ms, [&] { fired = true; });
  // Started after the timer it cancels but due 100 ms before it, so due time decides and not start
  // order.
  clock.startTimer(100ms, [&] { later.cancel(); });
  clock.advance(1s);
  EXPECT_FALSE(fired);
}

TEST(FakeClock, OneShotTimerIsInactiveOnceFiredAndDroppedHandleStillFires) {
  FakeClock clock;
  int fired = 0;
  TimerHandle h = clock.startTimer(10ms, [&] { ++fired; });
  clock.startTimer(20ms, [&] { ++fired; });  // handle dropped at once
  clock.advance(20ms);
  EXPECT_EQ(fired, 2);
  EXPECT_FALSE(h.isActive());
  // A default-made handle belongs to no timer and reports inactive.
  EXPECT_FALSE(TimerHandle().isActive());
}

TEST(FakeClock, SleepResumesAtTheRightVirtualTime) {
  FakeClock clock;
  QList<qint64> log;
  // The task runs at once as far as its first sleep, so the 500 ms count from time zero.
  auto task = sleepThenRecord(500ms, &log, &clock);
  EXPECT_TRUE(log.isEmpty());
  clock.advance(499ms);
  EXPECT_TRUE(log.isEmpty());
  clock.advance(1ms);
  EXPECT_EQ(log, QList<qint64>({500}));
  // The second sleep starts when the first one resumed and is due in the same advance.
  clock.advance(2s);
  // Time now stands at 2500, yet the second wake-up is logged at 1000, because the coroutine
  // resumed at its own due time.
  EXPECT_EQ(log, QList<qint64>({500, 1000}));
  EXPECT_TRUE(task.isReady());
}

TEST(FakeClock, WorkPostedByATimerRunsBeforeTheNextTimer) {
  FakeClock clock;
  QStringList order;
  QObject target;
  clock.startTimer(100ms, [&] {
    order << "first";
    Scheduler::microtask([&] { order << "microtask"; });
    QMetaObject::invokeMethod(
        &target, [&] { order << "posted"; }, Qt::QueuedConnection);
  });
  // Due at the same moment as the first timer, so whatever the first one queued has to be drained
  // between the two callbacks.
  clock.startTimer(100ms, [&] { order << "second"; });
  clock.advance(100ms);
  EXPECT_EQ(order, QStringList({"first", "microtask", "posted", "second"}));
}

TEST(FakeClock, CoroutineResumedByATimerGoesOnBeforeTheNextTimer) {
  FakeClock clock;
  QStringList order;
  Completer<> gate;
  auto task = resumeAndLog(gate.future(), &order);
  clock.startTimer(100ms, [&] {
    order << "complete";
    gate.complete();
  });
  clock.startTimer(100ms, [&] { order << "next"; });
  clock.advance(100ms);
  EXPECT_EQ(order, QStringList({"complete", "resumed", "next"}));
}

TEST(FakeClock, MicrotasksRunBeforeAnAlreadyDueTimer) {
  FakeClock clock;
  QStringList order;
  clock.startTimer(0ms, [&] { order << "timer"; });
  // The queue is drained to the end, including microtasks added while draining, before the due
  // timer gets its turn.
  Scheduler::microtask([&] {
    order << "microtask";
    Scheduler::microtask([&] { order << "nested"; });
  });
  clock.flush();
  EXPECT_EQ(order, QStringList({"microtask", "nested", "timer"}));
}

TEST(FakeClock, VirtualTimeCrossesDaylightSavingAsRealTime) {
  // Europe/Berlin springs forward at 02:00 on 30 March 2025.
  FakeClock clock(QDateTime(QDate(2025, 3, 30), QTime(1, 30), Qt::LocalTime));
  // Adds real elapsed time: one hour after 01:30 is 03:30 on the wall, as 02:00 to 03:00 is
  // skipped. Going on to 04:00 adds 30 minutes, 90 in all. These numbers need a local time zone
  // with that change.
  clock.advance(1h);
  EXPECT_EQ(clock.now().time(), QTime(3, 30));
  clock.advanceTo(QDateTime(QDate(2025, 3, 30), QTime(4, 0), Qt::LocalTime));
  EXPECT_EQ(clock.elapsedMs(), 90 * 60 * 1000);
}

// The real clock, over QTimer: a zero-delay timer is already queued when the microtask is
// scheduled, yet the microtask runs first.
TEST(SystemClock, MicrotaskRunsBeforeAnAlreadyQueuedTimerEvent) {
  Clock& clock = SystemClock::instance();
  QStringList order;
  QEventLoop loop;
  clock.startTimer(0ms, [&] {
    order << "timer";
    loop.quit();
  });
  QTimer::singleShot(0, [&] { order << "queued"; });
  Scheduler::microtask([&] { order << "microtask"; });
  // Ends the loop after five seconds if the timer never fires, so the test fails instead of
  // hanging.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
  guard.start(5000);
  loop.exec();
  // Has to come before first(), which must not be called on an empty list.
  ASSERT_TRUE(order.contains("timer"));
  EXPECT_EQ(order.first(), "microtask");
}

TEST(SystemClock, CancelledTimerNeverFiresAndPeriodicCancelsItself) {
  Clock& clock = SystemClock::instance();
  bool cancelledFired = false;
  TimerHandle h = clock.startTimer(1ms, [&] { cancelledFired = true; });
  h.cancel();
  EXPECT_FALSE(h.isActive());
  int ticks = 0;
  QEventLoop loop;
  TimerHandle periodic;
  periodic = clock.startPeriodic(1ms, [&] {
    if (++ticks == 3) {
      periodic.cancel();
      // The callback is still running when its last handle goes, so the timer must keep the
      // callback alive until it returns.
      periodic = {};  // drops the last handle inside the callback
      loop.quit();
    }
  });
  loop.exec();
  EXPECT_EQ(ticks, 3);
  EXPECT_FALSE(cancelledFired);
  // Destroys objects queued with deleteLater now instead of leaving them to a later event loop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace vemba

namespace vemba {

// Timers due together are fired in one pass of the event dispatcher; microtasks queued by the
// first one still run before the second.
TEST(SystemClock, MicrotasksOfATimerRunBeforeTheNextDueTimer) {
  Clock& clock = SystemClock::instance();
  QStringList order;
  QEventLoop loop;
  clock.startTimer(0ms, [&] {
    order << "first";
    Scheduler::microtask([&] { order << "microtask"; });
  });
  // Quits from the second timer, so the loop is certain to have run both callbacks by the time the
  // order is checked.
  clock.startTimer(0ms, [&] {
    order << "second";
    loop.quit();
  });
  loop.exec();
  EXPECT_EQ(order, QStringList({"first", "microtask", "second"}));
}

}  // namespace vemba
