/*
 * Pins down who receives a value from a broadcast stream and when. Adding a value fixes its
 * audience at that moment, but the callbacks run later, so the tests flush the fake clock before
 * looking at what was received. Cancelling still takes effect between the add and a listener's
 * turn, and closing lets pending values through before the done callback.
 */
#include "core/async/broadcast.h"

#include <gtest/gtest.h>

#include "support/fake_clock.h"

namespace vemba {
namespace {

// Each next() waits for a single value, so values added between two waits are missed. After a
// close it yields nullopt instead of a value.
QCoro::Task<> collectNext(Broadcast<int> stream, QList<std::optional<int>>* out) {
  out->append(co_await stream.next());
  out->append(co_await stream.next());
}

}  // namespace

TEST(Broadcast, ListenersPresentWhenAddedGetTheValueNothingIsBuffered) {
  FakeClock clock;
  Broadcast<int> stream;
  stream.add(1);  // nobody listens: lost
  QList<int> a, b;
  auto subA = stream.listen([&](int v) { a << v; });
  stream.add(2);
  auto subB = stream.listen([&](int v) { b << v; });  // after the add: does not get 2
  EXPECT_TRUE(a.isEmpty());                           // delivery is deferred
  clock.flush();
  stream.add(3);
  clock.flush();
  EXPECT_EQ(a, QList<int>({2, 3}));
  EXPECT_EQ(b, QList<int>({3}));
}

TEST(Broadcast, UnsubscribingAndSubscribingDuringDelivery) {
  FakeClock clock;
  Broadcast<int> stream;
  QStringList log;
  // Declared ahead of the first listener because its callback captures both by reference.
  Broadcast<int>::Subscription second, third;
  auto first = stream.listen([&](int v) {
    log << QStringLiteral("first %1").arg(v);
    second.cancel();  // removed before its turn: does not get this value
    if (!third.isActive()) third = stream.listen([&](int w) { log << QStringLiteral("third %1").arg(w); });
  });
  second = stream.listen([&](int v) { log << QStringLiteral("second %1").arg(v); });
  Broadcast<int>::Subscription self;
  self = stream.listen([&](int v) {
    log << QStringLiteral("self %1").arg(v);
    self = {};  // drops its own subscription while being called
  });
  stream.add(1);
  clock.flush();
  stream.add(2);
  clock.flush();
  // Value 1 reaches first, which cancels second and subscribes third; third joined after the add,
  // so it misses 1. Self logs 1 and drops out, leaving first and third for value 2.
  EXPECT_EQ(log, QStringList({"first 1", "self 1", "first 2", "third 2"}));
}

TEST(Broadcast, CloseDeliversPendingValuesThenDoneAndDropsLaterOnes) {
  FakeClock clock;
  Broadcast<int> stream;
  QStringList log;
  auto sub = stream.listen([&](int v) { log << QString::number(v); }, [&] { log << "done"; });
  stream.add(1);
  stream.close();
  stream.add(2);
  EXPECT_TRUE(stream.isClosed());
  // Listening on a closed stream is allowed: this listener gets no value, just its done callback.
  auto late = stream.listen([&](int) { log << "late"; }, [&] { log << "late done"; });
  clock.flush();
  EXPECT_EQ(log, QStringList({"1", "done", "late done"}));
  EXPECT_FALSE(stream.hasListeners());
}

TEST(Broadcast, NextAwaitsTheNextValueOrTheClose) {
  FakeClock clock;
  Broadcast<int> stream;
  QList<std::optional<int>> got;
  // The coroutine runs at once up to its first next(), so it is already subscribed when 5 is
  // added.
  auto task = collectNext(stream, &got);
  stream.add(5);
  stream.add(6);  // the waiter is subscribed for one value only: this one is lost to it
  clock.flush();
  EXPECT_EQ(got, QList<std::optional<int>>{std::optional<int>(5)});
  stream.close();
  clock.flush();
  EXPECT_EQ(got, QList<std::optional<int>>({5, std::nullopt}));
  EXPECT_TRUE(task.isReady());
}

TEST(Broadcast, SubscriptionOutlivesTheStream) {
  FakeClock clock;
  Broadcast<int>::Subscription sub;
  {
    Broadcast<int> stream;
    sub = stream.listen([](int) {});
  }
  // The subscription must not depend on the stream still existing, so cancelling here has to be
  // harmless.
  sub.cancel();
  EXPECT_FALSE(sub.isActive());
}

}  // namespace vemba
