#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "core/async/completer.h"

namespace vemba {

// At most one run at a time: a caller that comes while a run is under way shares its result
// (value or exception) instead of starting another. Safe to destroy while a run is under way.
template <typename T = void>
class SingleFlight {
public:
  // `start` is called at once, only when nothing runs, and must return the task to share. It must
  // not itself be a capturing coroutine lambda (its captures would die while it is suspended).
  template <typename Start>
  QCoro::Task<T> run(Start&& start) {
    if (inner_->running) return inner_->running->future().task();
    Completer<T> done;
    inner_->running = done;  // set first: a re-entrant call during start() joins this run
    QCoro::Task<T> task;
    try {
      task = std::forward<Start>(start)();
    } catch (...) {
      inner_->running.reset();
      throw;
    }
    relay(std::move(task), inner_, done);
    return done.future().task();
  }

  bool isRunning() const { return inner_->running.has_value(); }

private:
  struct Inner {
    std::optional<Completer<T>> running;
  };

  // Clears the running slot before waking the callers, so one of them may start the next run.
  static QCoro::Task<> relay(QCoro::Task<T> task, std::shared_ptr<Inner> inner, Completer<T> done) {
    std::exception_ptr error;
    std::optional<detail::CompleterValue<T>> value;
    try {
      if constexpr (std::is_void_v<T>) {
        co_await task;
        value.emplace();
      } else {
        value.emplace(co_await task);
      }
    } catch (...) {
      error = std::current_exception();
    }
    inner->running.reset();
    if (error) {
      done.completeError(error);
    } else if constexpr (std::is_void_v<T>) {
      done.complete();
    } else {
      done.complete(std::move(*value));
    }
  }

  std::shared_ptr<Inner> inner_ = std::make_shared<Inner>();
};

}  // namespace vemba
