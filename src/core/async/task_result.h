#pragma once

#include <exception>

#include <QCoro/QCoroTask>

namespace vemba {

// Every outcome of a task as a value, so that the caller's clean-up runs whatever happened.
struct TaskResult {
  std::exception_ptr failure;
};

QCoro::Task<TaskResult> resultOf(QCoro::Task<> task);

}  // namespace vemba
