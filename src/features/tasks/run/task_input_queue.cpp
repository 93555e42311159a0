/*
 * Sends run strictly one after the other: add() appends to the deque and starts drain() if none is
 * running, and drain() awaits each send before it takes the next. A failed send becomes a failed()
 * signal, an aborted one passes silently, and the loop goes on either way.
 */
#include "features/tasks/run/task_input_queue.h"

#include "core/async/abort.h"
#include "core/async/fire_and_log.h"
#include "core/network/app_exception.h"
#include "core/network/network_exception.h"

namespace vemba {

TaskInputQueue::~TaskInputQueue() { *alive_ = false; }

QString TaskInputQueue::failureText(const std::exception_ptr& error) {
  const QString fallback = QStringLiteral("That didn’t reach the page. Try again.");
  try {
    std::rethrow_exception(error);
  } catch (const NetworkException&) {
    return fallback;
  } catch (const AppException& e) {
    return e.message().trimmed().isEmpty() ? fallback : e.message();
  } catch (...) {
    return fallback;
  }
}

void TaskInputQueue::add(Send send) {
  const bool was = busy();
  waiting_.push_back(std::move(send));
  if (!was) emit busyChanged(true);
  // Tests running_ rather than `was`: a slot on busyChanged may have called add() and started the
  // drain already.
  if (!running_) fireAndLog(drain(), QStringLiteral("task input"));
}

QCoro::Task<> TaskInputQueue::drain() {
  // This copy of the flag outlives the queue, so the coroutine can tell after an await or a signal
  // that the members are gone.
  const std::shared_ptr<bool> alive = alive_;
  running_ = true;
  while (*alive && !waiting_.empty()) {
    Send send = std::move(waiting_.front());
    waiting_.pop_front();
    std::exception_ptr failure;
    try {
      // `send` stays in this frame until the request ends, which keeps a lambda coroutine's
      // captures valid.
      QCoro::Task<> request = send();
      co_await std::move(request);
    } catch (...) {
      failure = std::current_exception();
    }
    if (!*alive) co_return;
    if (failure && !isAborted(failure)) emit failed(failureText(failure));
  }
  if (!*alive) co_return;
  // Cleared before the signal, so a slot that calls add() starts a fresh drain.
  running_ = false;
  emit busyChanged(false);
}

}  // namespace vemba
#include "moc_task_input_queue.cpp"
