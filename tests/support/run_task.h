#pragma once

#include <QEventLoop>

#include <exception>
#include <optional>
#include <type_traits>

#include <QCoro/QCoroTask>

namespace vemba {

// Runs a task to its end on a nested event loop and gives its result, rethrowing what it threw.
// (QCoro::waitFor of QCoro 0.8 hangs when the task throws.)
template <class T>
T runTask(QCoro::Task<T> task) {
  QEventLoop loop;
  bool done = false;
  std::exception_ptr error;
  std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> result{};
  auto run = [](QCoro::Task<T> t, QEventLoop& l, bool& d, std::exception_ptr& e, auto& r) -> QCoro::Task<> {
    try {
      if constexpr (std::is_void_v<T>)
        co_await std::move(t);
      else
        r = co_await std::move(t);
    } catch (...) {
      e = std::current_exception();
    }
    d = true;
    l.quit();
  };
  auto runner = run(std::move(task), loop, done, error, result);
  if (!done) loop.exec();
  if (error) std::rethrow_exception(error);
  if constexpr (!std::is_void_v<T>) return std::move(*result);
}

}  // namespace vemba
