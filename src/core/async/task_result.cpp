/*
 * Awaits a task and turns a thrown exception into a stored failure, null on success.
 */
#include "core/async/task_result.h"

namespace vemba {

QCoro::Task<TaskResult> resultOf(QCoro::Task<> task) {
  TaskResult result;
  try {
    co_await std::move(task);
  } catch (...) {
    result.failure = std::current_exception();
  }
  co_return result;
}

}  // namespace vemba
