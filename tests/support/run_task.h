#pragma once

#include <QEventLoop>

#include <exception>
#include <type_traits>

#include <QCoro/QCoroTask>

#include "support/task_outcome.h"

namespace vemba {

// Runs a task to its end on a nested event loop and gives its result, rethrowing what it threw.
// (QCoro::waitFor of QCoro 0.8 hangs when the task throws.)
template <class T>
T runTask(QCoro::Task<T> task) {
  QEventLoop loop;
  auto quitting = [](QCoro::Task<T> t, QEventLoop& l) -> QCoro::Task<T> {
    // quit() only takes effect once the loop runs again, by when the outcome is filled in
    struct QuitOnExit {
      QEventLoop& loop;
      ~QuitOnExit() { loop.quit(); }
    } quit{l};
    if constexpr (std::is_void_v<T>)
      co_await std::move(t);
    else
      co_return co_await std::move(t);
  };
  auto out = testing::start(quitting(std::move(task), loop));
  if (!out->done) loop.exec();
  if (out->error) std::rethrow_exception(out->error);
  if constexpr (!std::is_void_v<T>) return std::move(*out->value);
}

}  // namespace vemba
