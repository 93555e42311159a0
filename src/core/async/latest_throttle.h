#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "core/async/clock.h"

namespace vemba {

// Lets through at most one value per interval, always the newest: the first value of a quiet period
// at once, then the latest one held back when the interval ends. Values in between are dropped, and
// the last value of a burst is never lost. Timers run on the current Clock.
template <class T>
class LatestThrottle {
public:
  // `onIdle` runs when an interval ends with nothing held back (the owner may release the throttle,
  // though not from inside the call).
  LatestThrottle(Duration interval, std::function<void(const T&)> onValue, std::function<void()> onIdle = {})
      : interval_(interval), emit_(std::move(onValue)), onIdle_(std::move(onIdle)) {}
  ~LatestThrottle() { timer_.cancel(); }
  LatestThrottle(const LatestThrottle&) = delete;
  LatestThrottle& operator=(const LatestThrottle&) = delete;

  void add(T value) {
    if (timer_.isActive()) {
      pending_ = std::move(value);
      return;
    }
    // The interval starts before the value goes out, so a failing receiver is throttled too.
    timer_ = Clock::current().startTimer(interval_, [this] { release(); });
    emit_(value);
  }
  // Stops the timer and drops a held-back value.
  void cancel() {
    timer_.cancel();
    pending_.reset();
  }
  bool isIdle() const { return !timer_.isActive() && !pending_; }
  bool hasPending() const { return pending_.has_value(); }

private:
  void release() {
    timer_ = TimerHandle();
    if (pending_) {
      T value = std::move(*pending_);
      pending_.reset();
      add(std::move(value));
    } else if (onIdle_) {
      onIdle_();
    }
  }

  Duration interval_;
  std::function<void(const T&)> emit_;
  std::function<void()> onIdle_;
  TimerHandle timer_;
  std::optional<T> pending_;
};

}  // namespace vemba
