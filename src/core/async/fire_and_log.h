#pragma once

#include <exception>
#include <functional>

#include <QString>

#include <QCoro/QCoroTask>

#include "core/utils/error_text.h"

namespace vemba {

// Told of every failure of detached background work after its debug line (analytics reports them
// as errors). Aborted work is no failure. An empty function removes the reporter.
using UncaughtErrorReporter = std::function<void(const QString& what, const std::exception_ptr& error)>;
void setUncaughtErrorReporter(UncaughtErrorReporter report);

namespace detail {

void logFailure(const QString& what, const std::exception_ptr& error);

template <typename T>
QCoro::Task<> awaitAndLog(QCoro::Task<T> task, QString what) {
  try {
    co_await task;
  } catch (...) {
    logFailure(what, std::current_exception());
  }
}

}  // namespace detail

// Detached background work: runs `task` to its end without anyone awaiting it, and a failure
// writes the debug line `what` + ": " + the error ("[push] presence failed: timed out after 10000 ms").
// QCoro drops the exception of a task nobody awaits, so every detached task goes through here.
// Work that ended with Aborted was stopped on purpose and writes nothing.
template <typename T>
void fireAndLog(QCoro::Task<T> task, QString what) {
  detail::awaitAndLog(std::move(task), std::move(what));
}

}  // namespace vemba
