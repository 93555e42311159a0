/*
 * Checks the one-shot result that connects completing code with waiting coroutines. The first
 * completion, with a value or an error, wins and later ones return false. Waiters that are already
 * suspended resume from a microtask and not inside complete(), so the tests flush the clock before
 * reading results.
 */
#include "core/async/completer.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/fake_clock.h"

namespace vemba {
namespace {

QCoro::Task<> awaitInto(Future<int> f, QList<int>* out) { out->append(co_await f); }

QCoro::Task<QString> awaitError(Future<int> f) {
  try {
    co_await f;
    co_return QStringLiteral("value");
  } catch (const std::runtime_error& e) {
    co_return QString::fromUtf8(e.what());
  }
}

QCoro::Task<> awaitVoid(Future<> f, bool* done) {
  co_await f;
  *done = true;
}

}  // namespace

TEST(Completer, EveryWaiterGetsTheValueInAMicrotaskAndASecondCompletionDoesNothing) {
  FakeClock clock;
  Completer<int> c;
  QList<int> got;
  // Both coroutines run up to their co_await here, so two waiters are registered before the value
  // arrives.
  auto a = awaitInto(c.future(), &got);
  auto b = awaitInto(c.future(), &got);
  EXPECT_FALSE(c.isCompleted());
  EXPECT_TRUE(c.complete(7));
  EXPECT_TRUE(c.isCompleted());
  EXPECT_TRUE(got.isEmpty());  // not re-entered from complete()
  EXPECT_FALSE(c.complete(8));
  EXPECT_FALSE(c.completeError(std::runtime_error("late")));
  clock.flush();
  EXPECT_EQ(got, QList<int>({7, 7}));

  // Awaiting after completion gives the value at once.
  auto late = awaitInto(c.future(), &got);
  EXPECT_TRUE(late.isReady());
  EXPECT_EQ(got.last(), 7);
}

TEST(Completer, ErrorIsRethrownInEveryWaiter) {
  FakeClock clock;
  Completer<int> c;
  auto a = awaitError(c.future());
  auto b = awaitError(c.future());
  c.completeError(std::runtime_error("boom"));
  EXPECT_FALSE(c.complete(1));
  clock.flush();
  ASSERT_TRUE(a.isReady() && b.isReady());
  // The task is already finished, so waitFor just hands over its result.
  EXPECT_EQ(QCoro::waitFor(a), "boom");
  EXPECT_EQ(QCoro::waitFor(b), "boom");
}

TEST(Completer, VoidCompleterAndDroppedCompleterStillWakeWaiters) {
  FakeClock clock;
  bool done = false;
  // Outlives the block below, so the waiter is still suspended when both completers are destroyed.
  QCoro::Task<> t;
  {
    Completer<> c;
    t = awaitVoid(c.future(), &done);
    // A copy shares the state: completing it also completes the original.
    Completer<> copy = c;
    copy.complete();
    EXPECT_TRUE(c.isCompleted());
  }
  clock.flush();
  EXPECT_TRUE(done);
}

TEST(Completer, FutureAsTask) {
  FakeClock clock;
  Completer<QString> c;
  auto t = c.future().task();
  c.complete("x");  // converted to the value type
  clock.flush();
  ASSERT_TRUE(t.isReady());
  EXPECT_EQ(QCoro::waitFor(t), "x");
}

}  // namespace vemba
