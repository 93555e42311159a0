/*
 * Holds one process-wide queue of callbacks and empties it from a custom Qt event. Queuing a task
 * posts that event unless one is already waiting; its delivery, or a direct call to drain, runs
 * tasks first in, first out until none is left.
 */
#include "core/async/scheduler.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <deque>

#include "core/utils/debug_log.h"

namespace vemba {
namespace {

std::deque<std::function<void()>>& queue() {
  static std::deque<std::function<void()>> q;
  return q;
}

const QEvent::Type kDrainEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class Drainer : public QObject {
public:
  bool event(QEvent* e) override {
    if (e->type() != kDrainEvent) return QObject::event(e);
    posted = false;
    Scheduler::drain();
    return true;
  }
  bool posted = false;
};

Drainer& drainer() {
  static auto* d = new Drainer;  // lives for the process; the event loop may outlive statics' order
  return *d;
}

}  // namespace

void Scheduler::microtask(std::function<void()> task) {
  queue().push_back(std::move(task));
  auto& d = drainer();
  // Without an application object nothing is posted: the task waits for a direct drain or for the
  // event of a later microtask.
  if (!d.posted && QCoreApplication::instance()) {
    d.posted = true;
    // High priority puts it ahead of events already posted at normal priority.
    QCoreApplication::postEvent(&d, new QEvent(kDrainEvent), Qt::HighEventPriority);
  }
}

void Scheduler::drain() {
  auto& q = queue();
  while (!q.empty()) {
    // Moved out and popped before the call, because the task may itself queue or drain.
    auto task = std::move(q.front());
    q.pop_front();
    try {
      task();
    } catch (const std::exception& e) {
      debugLog(QStringLiteral("[async] microtask failed: %1").arg(QString::fromUtf8(e.what())));
    }
  }
}

bool Scheduler::hasPending() { return !queue().empty(); }

}  // namespace vemba
