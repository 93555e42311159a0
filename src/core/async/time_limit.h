#pragma once

#include <stdexcept>

#include <QString>

#include "core/async/clock.h"
#include "core/async/completer.h"

namespace vemba {

// Thrown by withTimeout when the limit passes first.
class TimeoutError : public std::runtime_error {
public:
  explicit TimeoutError(Duration limit);
  Duration limit() const { return limit_; }

private:
  Duration limit_;
};

namespace detail {

template <typename T>
QCoro::Task<> relayInto(QCoro::Task<T> task, Completer<T> done) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await task;
      done.complete();
    } else {
      done.complete(co_await task);
    }
  } catch (...) {
    // After the limit nobody listens any more: a late failure is dropped with the result.
    done.completeError(std::current_exception());
  }
}

}  // namespace detail

// The task's result, or TimeoutError when `limit` passes first on the current Clock. The task is
// not cancelled: it goes on in the background and its late result is dropped.
template <typename T>
QCoro::Task<T> withTimeout(QCoro::Task<T> task, Duration limit) {
  Completer<T> done;
  detail::relayInto(std::move(task), done);
  TimerHandle timer =
      Clock::current().startTimer(limit, [done, limit]() mutable { done.completeError(TimeoutError(limit)); });
  struct CancelOnExit {
    TimerHandle timer;
    ~CancelOnExit() { timer.cancel(); }
  } cancelOnExit{timer};
  co_return co_await done.future();
}

}  // namespace vemba
