/*
 * Keeps the process-wide current clock and builds both sleeps on Clock's startTimer. A plain sleep
 * resumes from the timer callback; an abortable one races the timer against the signal, and a
 * shared flag lets just one of them resume the coroutine. TimerHandle forwards to a state shared
 * by its copies.
 */
#include "core/async/clock.h"

#include <coroutine>

#include "core/async/scheduler.h"
#include "core/async/system_clock.h"
#include "core/async/timer_state.h"

namespace vemba {
namespace {

// Not owned: reset it before the installed clock is destroyed.
Clock* installed = nullptr;

struct SleepAwaiter {
  Clock& clock;
  Duration delay;

  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> waiting) {
    clock.startTimer(delay, [waiting] { waiting.resume(); });
  }
  void await_resume() const noexcept {}
};

// Resumed once, by the timer or by the abort, whichever comes first.
struct AbortableSleep {
  struct Shared {
    std::coroutine_handle<> waiting;
    bool resumed = false;
    bool aborted = false;
    TimerHandle timer;
    AbortRegistration registration;
  };
  Clock& clock;
  Duration delay;
  AbortSignal abort;
  std::shared_ptr<Shared> shared = std::make_shared<Shared>();

  // An abort beforehand starts no timer; await_resume then throws.
  bool await_ready() const noexcept { return abort.aborted(); }
  void await_suspend(std::coroutine_handle<> waiting) {
    shared->waiting = waiting;
    std::weak_ptr<Shared> weak = shared;
    shared->timer = clock.startTimer(delay, [weak] {
      // Holds Shared through the resume, which may finish the coroutine and destroy the awaiter.
      auto s = weak.lock();
      if (!s || s->resumed) return;
      s->resumed = true;
      s->registration.reset();
      s->waiting.resume();
    });
    shared->registration = abort.onAbort([weak] {
      auto s = weak.lock();
      if (!s || s->resumed) return;
      s->resumed = true;
      s->aborted = true;
      s->timer.cancel();
      // Posted so that the sleeper does not run inside the abort() call.
      Scheduler::microtask([s] { s->waiting.resume(); });
    });
  }
  void await_resume() const {
    // The second test covers a sleep that await_ready kept from suspending, where shared->aborted
    // was not set.
    if (shared->aborted || abort.aborted()) throw Aborted();
  }
};

}  // namespace

void TimerHandle::cancel() {
  if (state_) state_->cancel();
}

bool TimerHandle::isActive() const { return state_ && state_->active; }

QCoro::Task<> Clock::sleep(Duration delay) { co_await SleepAwaiter{*this, delay}; }

QCoro::Task<> Clock::sleep(Duration delay, AbortSignal abort) {
  // Named, not a braced temporary inside co_await: g++ 12 would destroy that twice.
  AbortableSleep sleeping{*this, delay, std::move(abort)};
  co_await sleeping;
}

Clock& Clock::current() { return installed ? *installed : SystemClock::instance(); }

void Clock::setCurrent(Clock* clock) { installed = clock; }

}  // namespace vemba
