/*
 * Checks two guards for overlapping async work. SingleFlight lets calls made during a run share
 * its outcome, be it a value or an error, and starts afresh once the run ends. Lifetime lets a
 * coroutine find out after a wait that its owner has ended or been destroyed, so that it stops
 * before touching members.
 */
#include "core/async/single_flight.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/async/lifetime.h"
#include "support/fake_clock.h"

using namespace std::chrono_literals;

namespace vemba {
namespace {

// Counts at the start, so the result tells which run produced it: the first gives 10, the second
// would give 20.
QCoro::Task<int> fetch(int* calls, bool fail) {
  const int n = ++*calls;
  co_await Clock::current().sleep(100ms);
  if (fail) throw std::runtime_error("offline");
  co_return n * 10;
}

QCoro::Task<> collect(QCoro::Task<int> t, QStringList* out) {
  try {
    out->append(QString::number(co_await t));
  } catch (const std::exception& e) {
    out->append(QString::fromUtf8(e.what()));
  }
}

// A notifier-like owner whose member coroutine outlives it.
class Loader {
public:
  QCoro::Task<> load(QStringList* log) {
    // Taken before the wait and kept in the coroutine's own frame, so it can be checked afterwards
    // even when this object no longer exists.
    auto alive = lifetime_.guard();
    co_await Clock::current().sleep(1s);
    if (!alive) {
      log->append("dropped");
      co_return;
    }
    value_ = 1;
    log->append("applied");
  }
  void dispose() { lifetime_.end(); }

private:
  Lifetime lifetime_;
  int value_ = 0;
};

}  // namespace

TEST(SingleFlight, ConcurrentCallersShareOneRunAndTheNextCallStartsAnew) {
  FakeClock clock;
  SingleFlight<int> flight;
  int calls = 0;
  QStringList got;
  auto a = collect(flight.run([&] { return fetch(&calls, false); }), &got);
  // Joins the run in progress, so its own function is not called and calls stays at 1.
  auto b = collect(flight.run([&] { return fetch(&calls, false); }), &got);
  EXPECT_TRUE(flight.isRunning());
  clock.advance(100ms);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(got, QStringList({"10", "10"}));
  EXPECT_FALSE(flight.isRunning());

  auto c = collect(flight.run([&] { return fetch(&calls, true); }), &got);
  // Would succeed by itself, but it joins the failing run and gets the same error.
  auto d = collect(flight.run([&] { return fetch(&calls, false); }), &got);
  clock.advance(100ms);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(got.mid(2), QStringList({"offline", "offline"}));
}

TEST(SingleFlight, OwnerMayGoAwayWhileARunIsUnderWay) {
  FakeClock clock;
  int calls = 0;
  QStringList got;
  QCoro::Task<> t;
  {
    SingleFlight<int> flight;
    t = collect(flight.run([&] { return fetch(&calls, false); }), &got);
  }
  clock.advance(100ms);
  EXPECT_EQ(got, QStringList({"10"}));
}

TEST(Lifetime, CoroutineStopsWhenItsOwnerIsGone) {
  FakeClock clock;
  QStringList log;
  auto kept = std::make_unique<Loader>();
  auto gone = std::make_unique<Loader>();
  auto disposed = std::make_unique<Loader>();
  auto t1 = kept->load(&log);
  auto t2 = gone->load(&log);
  auto t3 = disposed->load(&log);
  // Destroys the owner in mid-wait, while the next line ends the lifetime of an object that still
  // exists. Both must be seen as gone.
  gone.reset();
  disposed->dispose();
  clock.advance(1s);
  EXPECT_EQ(log, QStringList({"applied", "dropped", "dropped"}));
}

}  // namespace vemba
