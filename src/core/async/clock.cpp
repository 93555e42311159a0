#include "core/async/clock.h"

#include <coroutine>

#include "core/async/system_clock.h"
#include "core/async/timer_state.h"

namespace vemba {
namespace {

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

}  // namespace

void TimerHandle::cancel() {
  if (state_) state_->cancel();
}

bool TimerHandle::isActive() const { return state_ && state_->active; }

QCoro::Task<> Clock::sleep(Duration delay) { co_await SleepAwaiter{*this, delay}; }

Clock& Clock::current() { return installed ? *installed : SystemClock::instance(); }

void Clock::setCurrent(Clock* clock) { installed = clock; }

}  // namespace vemba
