/*
 * Checks how detached tasks report failure. A task is started and let go; if it throws, its label
 * and the error text become one debug log line, and the installed reporter is told as well.
 * Aborted counts as a deliberate stop and leaves no line.
 */
#include "core/async/fire_and_log.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/async/abort.h"
#include "core/utils/debug_log.h"
#include "support/fake_clock.h"

using namespace std::chrono_literals;

namespace vemba {
namespace {

QCoro::Task<int> failLater(Duration d) {
  co_await Clock::current().sleep(d);
  throw std::runtime_error("no connection");
}

QCoro::Task<> succeedLater(Duration d, bool* done) {
  co_await Clock::current().sleep(d);
  *done = true;
}

QCoro::Task<> throwNonStd() {
  throw 42;
  // Never reached, but it makes this function a coroutine. Without it the exception would leave
  // the call itself, before fireAndLog had a task to watch.
  co_return;
}

QCoro::Task<> stopped() {
  throw Aborted();
  co_return;
}

}  // namespace

TEST(FireAndLog, WorkStoppedOnPurposeWritesNothing) {
  FakeClock clock;
  DebugLogCapture log;
  fireAndLog(stopped(), QStringLiteral("[thread] refresh failed"));
  clock.flush();
  EXPECT_TRUE(log.lines().isEmpty());
}

TEST(FireAndLog, FailureWritesOneDebugLineAndNeverEscapes) {
  FakeClock clock;
  DebugLogCapture log;
  bool done = false;
  fireAndLog(failLater(100ms), QStringLiteral("[analytics] capture failed"));
  fireAndLog(succeedLater(50ms, &done), QStringLiteral("[push] presence failed"));
  fireAndLog(throwNonStd(), QStringLiteral("[events] odd"));
  // This task fails without ever suspending, so its line is there before time moves, although it
  // was started last.
  EXPECT_EQ(log.lines(), QStringList({"[events] odd: unknown error"}));
  clock.advance(1s);
  EXPECT_TRUE(done);
  EXPECT_EQ(log.lines(), QStringList({"[events] odd: unknown error", "[analytics] capture failed: no connection"}));
}

}  // namespace vemba

namespace vemba {

TEST(FireAndLog, TheReporterHearsOfEachFailureOnceAndNotOfItsOwn) {
  FakeClock clock;
  DebugLogCapture log;
  QStringList reported;
  // The callback refers to locals of this test, so it has to be removed before they go out of
  // scope.
  setUncaughtErrorReporter([&](const QString& what, const std::exception_ptr& error) {
    reported << what + QStringLiteral(" / ") + errorText(error);
    // A failure while reporting is logged but not reported again.
    fireAndLog(throwNonStd(), QStringLiteral("[report] inner"));
  });
  fireAndLog(failLater(10ms), QStringLiteral("[push] presence failed"));
  clock.advance(1s);
  setUncaughtErrorReporter({});
  // With the reporter removed, this failure must not add to the reported list.
  fireAndLog(throwNonStd(), QStringLiteral("[events] odd"));
  EXPECT_EQ(reported, QStringList{"[push] presence failed / no connection"});
  EXPECT_TRUE(log.lines().contains(QStringLiteral("[report] inner: unknown error")));
}

}  // namespace vemba
