#pragma once

#include <functional>

#include <QCoro/QCoroTask>

namespace vemba {

// Runs a closure's coroutine while holding the closure: a coroutine lambda's captures live in the
// closure, which must outlive the coroutine.
inline QCoro::Task<> keptWhileRunning(std::function<QCoro::Task<>()> action) { co_await action(); }

}  // namespace vemba
