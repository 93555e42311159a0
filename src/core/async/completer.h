#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <QCoro/QCoroTask>

#include "core/async/scheduler.h"

namespace vemba {

namespace detail {

template <typename T>
using CompleterValue = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <typename T>
struct CompleterState {
  std::optional<CompleterValue<T>> value;
  std::exception_ptr error;
  std::vector<std::coroutine_handle<>> waiting;

  bool completed() const { return value.has_value() || error != nullptr; }

  // Waiters resume in microtasks, like a future's listeners: the code that completes goes on
  // undisturbed and a resumed coroutine may freely drop the completer.
  void wake() {
    for (auto h : std::exchange(waiting, {})) Scheduler::microtask([h] { h.resume(); });
  }
};

}  // namespace detail

// The awaitable side of a Completer. Copies share the result; any number of coroutines may await
// it, each gets a copy of the value or the exception rethrown.
template <typename T = void>
class Future {
public:
  explicit Future(std::shared_ptr<detail::CompleterState<T>> state) : state_(std::move(state)) {}

  bool isReady() const { return state_->completed(); }

  auto operator co_await() const noexcept {
    struct Awaiter {
      std::shared_ptr<detail::CompleterState<T>> state;
      bool await_ready() const noexcept { return state->completed(); }
      void await_suspend(std::coroutine_handle<> h) { state->waiting.push_back(h); }
      T await_resume() const {
        if (state->error) std::rethrow_exception(state->error);
        if constexpr (!std::is_void_v<T>) return *state->value;
      }
    };
    return Awaiter{state_};
  }

  // The same result as a task, for APIs that hand out QCoro::Task.
  QCoro::Task<T> task() const { return awaitFuture(*this); }

private:
  static QCoro::Task<T> awaitFuture(Future f) { co_return co_await f; }

  std::shared_ptr<detail::CompleterState<T>> state_;
};

// A one-shot result: completed once with a value or an exception; later completions do nothing.
// Copies share the same result. A completer that is never completed leaves its waiters suspended.
template <typename T = void>
class Completer {
public:
  Completer() : state_(std::make_shared<detail::CompleterState<T>>()) {}

  template <typename U = T>
  requires(!std::is_void_v<U>) bool complete(std::type_identity_t<U> value) {
    if (state_->completed()) return false;
    state_->value.emplace(std::move(value));
    state_->wake();
    return true;
  }

  template <typename U = T>
  requires std::is_void_v<U>
  bool complete() {
    if (state_->completed()) return false;
    state_->value.emplace();
    state_->wake();
    return true;
  }

  bool completeError(std::exception_ptr error) {
    if (state_->completed() || !error) return false;
    state_->error = std::move(error);
    state_->wake();
    return true;
  }

  template <typename E>
  bool completeError(E error) {
    return completeError(std::make_exception_ptr(std::move(error)));
  }

  bool isCompleted() const { return state_->completed(); }

  Future<T> future() const { return Future<T>(state_); }

private:
  std::shared_ptr<detail::CompleterState<T>> state_;
};

}  // namespace vemba
