/*
 * Moves virtual time by hand: advanceMicroseconds() and advanceTo() both go through advance(),
 * whose loop alternates between running queued work and firing the earliest timer due. Timer
 * states are shared with the handles given out, and a one-shot that has fired stays listed as
 * inactive until the loop sweeps it out. Building the clock makes it current and destroying it
 * puts the earlier one back, so nested clocks must end in reverse order.
 */
#include "support/fake_clock.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>

#include "core/async/scheduler.h"
#include "core/async/timer_state.h"
#include "core/utils/debug_log.h"

namespace vemba {

struct FakeClock::Timer final : TimerHandle::State {
  qint64 due = 0;
  qint64 interval = 0;  // 0: one-shot
  quint64 seq = 0;
  std::function<void()> callback;
};

QDateTime FakeClock::defaultStart() { return QDateTime(QDate(2025, 6, 11), QTime(10, 0), Qt::LocalTime); }

FakeClock::FakeClock(QDateTime start) : start_(std::move(start)), previous_(&Clock::current()) {
  Clock::setCurrent(this);
}

FakeClock::~FakeClock() {
  // Handles can outlive the clock, so their timers are marked as ended before the list lets go of
  // them.
  for (auto& t : timers_) t->active = false;
  timers_.clear();
  Clock::setCurrent(previous_);
}

QDateTime FakeClock::now() const { return start_.addMSecs(elapsed_); }

std::chrono::microseconds FakeClock::monotonic() const { return std::chrono::microseconds(elapsed_ * 1000 + subMs_); }

void FakeClock::advanceMicroseconds(std::chrono::microseconds by) {
  // At 2 ms + 700 µs, moving by 500 gives target 3200: one whole millisecond to advance, 200 µs
  // left over.
  const qint64 target = elapsed_ * 1000 + subMs_ + std::max<qint64>(0, by.count());
  advance(Duration(target / 1000 - elapsed_));
  subMs_ = target % 1000;
}

TimerHandle FakeClock::startTimer(Duration delay, std::function<void()> callback) {
  auto t = std::make_shared<Timer>();
  t->due = elapsed_ + std::max<qint64>(0, delay.count());
  t->seq = nextSeq_++;
  t->callback = std::move(callback);
  timers_.push_back(t);
  return TimerHandle(t);
}

TimerHandle FakeClock::startPeriodic(Duration interval, std::function<void()> callback) {
  auto t = std::make_shared<Timer>();
  // A zero interval would fire forever within one advance.
  t->interval = std::max<qint64>(1, interval.count());
  t->due = elapsed_ + t->interval;
  t->seq = nextSeq_++;
  t->callback = std::move(callback);
  timers_.push_back(t);
  return TimerHandle(t);
}

int FakeClock::pendingTimers() const {
  return static_cast<int>(std::count_if(timers_.begin(), timers_.end(), [](const auto& t) { return t->active; }));
}

void FakeClock::runPosted() {
  // Posted events may queue microtasks and the other way round; bounded so a self-reposting
  // event cannot hang a test.
  for (int round = 0; round < 1000; ++round) {
    Scheduler::drain();
    if (QCoreApplication::instance()) {
      QCoreApplication::sendPostedEvents();
      // Qt holds deleteLater() back for an event loop unless deferred deletes are asked for by
      // type.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    if (!Scheduler::hasPending()) return;
  }
}

void FakeClock::advance(Duration by) {
  const qint64 target = elapsed_ + std::max<qint64>(0, by.count());
  for (;;) {
    runPosted();
    std::erase_if(timers_, [](const auto& t) { return !t->active; });
    auto next = std::min_element(timers_.begin(), timers_.end(), [](const auto& a, const auto& b) {
      return a->due != b->due ? a->due < b->due : a->seq < b->seq;
    });
    if (next == timers_.end() || (*next)->due > target) break;
    // Own reference: the callback may start timers or advance again, which changes the list.
    std::shared_ptr<Timer> t = *next;
    elapsed_ = std::max(elapsed_, t->due);
    std::function<void()> run;
    if (t->interval > 0) {
      // Counted from the last due time, not from now: interval 10 started at 0 fires at 10, 20 and
      // 30 within one advance(35).
      t->due += t->interval;  // keeps its start order among timers due at the same time
      run = t->callback;
    } else {
      // Ended before it runs, so pendingTimers() called from the callback leaves it out.
      t->active = false;
      run = std::move(t->callback);
    }
    // A throwing callback is logged and the remaining timers still fire.
    try {
      run();
    } catch (const std::exception& e) {
      debugLog(QStringLiteral("[async] timer callback failed: %1").arg(QString::fromUtf8(e.what())));
    } catch (...) {
      debugLog(QStringLiteral("[async] timer callback failed"));
    }
  }
  elapsed_ = target;
  runPosted();
}

void FakeClock::advanceTo(const QDateTime& time) { advance(Duration(std::max<qint64>(0, now().msecsTo(time)))); }

}  // namespace vemba
