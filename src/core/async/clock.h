#pragma once

#include <QDateTime>

#include <chrono>
#include <functional>
#include <memory>

#include <QCoro/QCoroTask>

#include "core/async/abort.h"

namespace vemba {

using Duration = std::chrono::milliseconds;

// A started one-shot or periodic timer. Copies share the timer; a default handle is inactive.
// Dropping the handle does not stop the timer: call cancel().
class TimerHandle {
public:
  struct State;

  TimerHandle() = default;
  explicit TimerHandle(std::shared_ptr<State> state) : state_(std::move(state)) {}

  // Safe to call from inside the timer's own callback, and more than once.
  void cancel();
  // A one-shot timer stops being active when it fires; a periodic one only when cancelled.
  bool isActive() const;

private:
  std::shared_ptr<State> state_;
};

// Every timer, sleep and "now" of app code goes through the current clock, so tests run on virtual time.
class Clock {
public:
  virtual ~Clock() = default;

  // Local wall-clock time.
  virtual QDateTime now() const = 0;
  // Time that only goes forward, whatever the wall clock does (a changed system time, a zone change):
  // for how long ago something happened. Its zero is arbitrary.
  virtual std::chrono::microseconds monotonic() const = 0;
  virtual TimerHandle startTimer(Duration delay, std::function<void()> callback) = 0;
  virtual TimerHandle startPeriodic(Duration interval, std::function<void()> callback) = 0;

  // Resumes on the event loop after `delay`.
  QCoro::Task<> sleep(Duration delay);
  // As sleep, but ends at once with Aborted when `abort` fires first (resuming from a microtask).
  QCoro::Task<> sleep(Duration delay, AbortSignal abort);

  static Clock& current();
  // nullptr restores the system clock. Tests use FakeClock's scoped installer instead.
  static void setCurrent(Clock* clock);
};

}  // namespace vemba
