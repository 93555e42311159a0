#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/async/scheduler.h"
#include "core/network/http_client.h"

namespace vemba::test {

// What became of a task: its value, or the TransportError it threw. Filled in as the task ends.
template <typename T>
struct Outcome {
  bool done = false;
  std::optional<T> value;
  std::optional<TransportError> error;
  QString unexpected;  // what any other exception said
};

template <typename T>
QCoro::Task<> capture(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out) {
  try {
    out->value.emplace(co_await task);
  } catch (const TransportError& e) {
    out->error.emplace(e);
  } catch (const std::exception& e) {
    out->unexpected = QString::fromUtf8(e.what());
  }
  out->done = true;
}

// Starts watching a task; on virtual time, advance the clock and look at the outcome.
template <typename T>
std::shared_ptr<Outcome<T>> watch(QCoro::Task<T> task) {
  auto out = std::make_shared<Outcome<T>>();
  capture(std::move(task), out);
  return out;
}

// One short turn of the real event loop (test support only: real sockets need real time).
inline void spinOnce() {
  QEventLoop loop;
  QTimer::singleShot(5, &loop, &QEventLoop::quit);
  loop.exec();
  Scheduler::drain();
}

// Runs the real event loop until the task ends (or `limit` passes, leaving done false).
template <typename T>
std::shared_ptr<Outcome<T>> runReal(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  auto out = watch(std::move(task));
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

}  // namespace vemba::test
