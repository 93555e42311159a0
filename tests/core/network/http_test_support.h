#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>

#include <QCoro/QCoroTask>

#include "core/async/scheduler.h"
#include "support/task_outcome.h"

namespace vemba::testing {

// One short turn of the real event loop (test support only: real sockets need real time).
inline void spinOnce() {
  QEventLoop loop;
  QTimer::singleShot(5, &loop, &QEventLoop::quit);
  loop.exec();
  Scheduler::drain();
}

// Runs the real event loop until the task ends (or `limit` passes, leaving done false).
template <typename T>
auto runReal(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  auto out = start(std::move(task));
  QElapsedTimer timer;
  timer.start();
  while (!out->done && timer.elapsed() < limit.count()) spinOnce();
  return out;
}

// Runs the real event loop until `condition` holds or `limit` passes; returns the condition.
template <typename F>
bool runRealUntil(F condition, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  QElapsedTimer timer;
  timer.start();
  while (!condition() && timer.elapsed() < limit.count()) spinOnce();
  return condition();
}

}  // namespace vemba::testing
