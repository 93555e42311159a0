#include "core/async/system_clock.h"

#include <QTimer>

#include "core/async/scheduler.h"
#include "core/async/timer_state.h"
#include "core/utils/debug_log.h"

namespace vemba {
namespace {

// Keeps itself alive through `self` while the timer is active, so that dropping every handle
// does not stop it. The QTimer is released with deleteLater because cancel() may run inside the
// timer's own timeout signal.
struct QtTimerState final : TimerHandle::State {
  QTimer* timer = nullptr;
  std::function<void()> callback;
  bool periodic = false;
  std::shared_ptr<QtTimerState> self;

  ~QtTimerState() override { release(); }

  void release() {
    if (!timer) return;
    timer->stop();
    QObject::disconnect(timer, nullptr, nullptr, nullptr);
    timer->deleteLater();
    timer = nullptr;
  }

  void onCancel() override {
    release();
    self.reset();  // the caller's handle (or the firing scope) still holds us
  }

  void fire() {
    if (!active) return;
    auto keep = self;  // the callback may cancel and drop the last handle
    std::function<void()> run;
    if (periodic) {
      run = callback;
    } else {
      active = false;
      release();
      run = std::move(callback);
      self.reset();
    }
    try {
      run();
    } catch (const std::exception& e) {
      debugLog(QStringLiteral("[async] timer callback failed: %1").arg(QString::fromUtf8(e.what())));
    } catch (...) {
      debugLog(QStringLiteral("[async] timer callback failed"));
    }
    // The dispatcher fires every due timer in one pass, with no posted event in between: the
    // callback's microtasks must run now, before the next timer.
    Scheduler::drain();
  }
};

TimerHandle start(Duration delay, std::function<void()> callback, bool periodic) {
  auto state = std::make_shared<QtTimerState>();
  state->callback = std::move(callback);
  state->periodic = periodic;
  state->self = state;
  state->timer = new QTimer;
  state->timer->setTimerType(Qt::PreciseTimer);
  state->timer->setSingleShot(!periodic);
  QtTimerState* raw = state.get();  // the connection dies with the timer, which dies with the state
  QObject::connect(state->timer, &QTimer::timeout, [raw] { raw->fire(); });
  state->timer->start(std::max<qint64>(0, delay.count()));
  return TimerHandle(std::move(state));
}

}  // namespace

QDateTime SystemClock::now() const { return QDateTime::currentDateTime(); }

std::chrono::microseconds SystemClock::monotonic() const {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

TimerHandle SystemClock::startTimer(Duration delay, std::function<void()> callback) {
  return start(delay, std::move(callback), false);
}

TimerHandle SystemClock::startPeriodic(Duration interval, std::function<void()> callback) {
  return start(std::max(interval, Duration(1)), std::move(callback), true);
}

SystemClock& SystemClock::instance() {
  static SystemClock clock;
  return clock;
}

}  // namespace vemba
