#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

#include <QCoro/QCoroTask>

namespace vemba {

// Runs a closure's coroutine while holding the closure: a coroutine lambda's captures live in the
// closure, which must outlive the coroutine.
inline QCoro::Task<> keptWhileRunning(std::function<QCoro::Task<>()> action) { co_await action(); }

// One action of a page: busy on, the action, busy off, and its failure as one error toast, the last two
// only while the page is still there.
QCoro::Task<> runPageAction(QPointer<QWidget> page, std::function<void(bool)> setBusy,
                            std::function<QCoro::Task<>()> action);

}  // namespace vemba
