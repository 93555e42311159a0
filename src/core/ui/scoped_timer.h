#pragma once

#include <utility>

#include "core/async/clock.h"

namespace vemba {

// A timer handle that stops its timer when it goes away, so a widget's timer cannot fire into a
// destroyed widget. Keep it as a member; assigning a new timer stops the old one.
//
//   ScopedTimer blink_;
//   blink_ = Clock::current().startPeriodic(500ms, [this] { toggleCaret(); });
class ScopedTimer {
public:
  ScopedTimer() = default;
  ScopedTimer(TimerHandle handle) : handle_(std::move(handle)) {}  // NOLINT: takes over a started timer
  ~ScopedTimer() { handle_.cancel(); }
  ScopedTimer(const ScopedTimer&) = delete;
  ScopedTimer& operator=(const ScopedTimer&) = delete;
  ScopedTimer(ScopedTimer&& other) noexcept : handle_(std::exchange(other.handle_, TimerHandle())) {}
  ScopedTimer& operator=(ScopedTimer&& other) noexcept {
    if (this != &other) {
      handle_.cancel();
      handle_ = std::exchange(other.handle_, TimerHandle());
    }
    return *this;
  }
  ScopedTimer& operator=(TimerHandle handle) {
    handle_.cancel();
    handle_ = std::move(handle);
    return *this;
  }

  void cancel() { handle_.cancel(); }
  bool isActive() const { return handle_.isActive(); }

private:
  TimerHandle handle_;
};

}  // namespace vemba
