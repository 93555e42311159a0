#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

#include <QCoro/QCoroTask>

namespace vemba::testing {

// The result of a task that runs on virtual (or real) time: the test starts it, drives the clock
// and then looks at what it produced.
template <class T>
struct Outcome {
  bool done = false;
  std::optional<T> value;
  std::exception_ptr error;

  // The failure as the given type (it lives as long as this outcome), or null.
  template <class E>
  const E* errorAs() const {
    if (!error) return nullptr;
    try {
      std::rethrow_exception(error);
    } catch (const E& e) {
      return &e;
    } catch (...) {
      return nullptr;
    }
  }
};

struct Nothing {};

namespace detail {
template <class T>
QCoro::Task<> collect(QCoro::Task<T> task,
                      std::shared_ptr<Outcome<std::conditional_t<std::is_void_v<T>, Nothing, T>>> out) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await task;
      out->value = Nothing{};
    } else {
      out->value = co_await task;
    }
  } catch (...) {
    out->error = std::current_exception();
  }
  out->done = true;
}
}  // namespace detail

template <class T>
auto start(QCoro::Task<T> task) {
  auto out = std::make_shared<Outcome<std::conditional_t<std::is_void_v<T>, Nothing, T>>>();
  detail::collect(std::move(task), out);
  return out;
}

}  // namespace vemba::testing
