#pragma once

#include "core/async/clock.h"

namespace vemba {

// The real clock: local wall time and QTimer-backed timers on the current thread's event loop.
class SystemClock final : public Clock {
public:
  QDateTime now() const override;
  std::chrono::microseconds monotonic() const override;
  TimerHandle startTimer(Duration delay, std::function<void()> callback) override;
  TimerHandle startPeriodic(Duration interval, std::function<void()> callback) override;

  static SystemClock& instance();
};

}  // namespace vemba
