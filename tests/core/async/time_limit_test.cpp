/*
 * Checks a time limit put around a task. Whichever comes first, the task's result or the limit,
 * decides what the caller sees, and the outcome is recorded with its virtual time. A task that
 * passes its limit isn't stopped: it runs on, and its later value or error no longer reaches the
 * caller.
 */
#include "core/async/time_limit.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/fake_clock.h"

using namespace std::chrono_literals;

namespace vemba {
namespace {

// The flag is set through a pointer so that the test can see the work finish after its caller has
// given up.
QCoro::Task<int> valueAfter(Duration d, int value, bool* finished) {
  co_await Clock::current().sleep(d);
  *finished = true;
  co_return value;
}

QCoro::Task<> failAfter(Duration d) {
  co_await Clock::current().sleep(d);
  throw std::runtime_error("late failure");
}

// What the caller observes: the value, or the error's text, and when.
QCoro::Task<> outcome(QCoro::Task<int> task, QString* out, const FakeClock* clock) {
  try {
    const int v = co_await task;
    *out = QStringLiteral("value %1 at %2").arg(v).arg(clock->elapsedMs());
  } catch (const TimeoutError& e) {
    *out = QStringLiteral("timeout %1 at %2").arg(e.limit().count()).arg(clock->elapsedMs());
  } catch (const std::exception& e) {
    *out = QStringLiteral("error %1").arg(QString::fromUtf8(e.what()));
  }
}

QCoro::Task<int> throwsSoon() {
  co_await Clock::current().sleep(10ms);
  throw std::runtime_error("boom");
}

}  // namespace

TEST(WithTimeout, ValueInTimeErrorAndLimitPassed) {
  FakeClock clock;
  bool finished = false;
  QString inTime, failed, late;
  auto a = outcome(withTimeout(valueAfter(100ms, 7, &finished), 1s), &inTime, &clock);
  auto b = outcome(withTimeout(throwsSoon(), 1s), &failed, &clock);
  clock.advance(5s);
  EXPECT_EQ(inTime, "value 7 at 100");
  EXPECT_EQ(failed, "error boom");
  EXPECT_EQ(clock.pendingTimers(), 0);  // the limit's timer was cancelled

  // Past the limit the caller gets TimeoutError; the work goes on in the background.
  finished = false;
  // Starts at 5000, so the limit passes at 7000 and the work itself ends at 8000.
  auto c = outcome(withTimeout(valueAfter(3s, 8, &finished), 2s), &late, &clock);
  clock.advance(2s);
  EXPECT_EQ(late, QStringLiteral("timeout 2000 at %1").arg(7000));
  EXPECT_FALSE(finished);
  clock.advance(1s);
  EXPECT_TRUE(finished);
  EXPECT_EQ(late, "timeout 2000 at 7000");
}

TEST(WithTimeout, LateFailureOfVoidTaskIsDropped) {
  FakeClock clock;
  QString seen;
  // The pointer is passed as an argument, not captured: parameters are copied into the coroutine's
  // frame, while the lambda object is gone after this statement.
  auto t = [](QString* seen) -> QCoro::Task<> {
    try {
      co_await withTimeout(failAfter(2s), 1s);
    } catch (const TimeoutError& e) {
      *seen = QString::fromUtf8(e.what());
    }
  }(&seen);
  // Runs past both the limit at 1000 and the failure at 2000, so the late error has its chance to
  // show up.
  clock.advance(5s);
  EXPECT_EQ(seen, "timed out after 1000 ms");
}

}  // namespace vemba
