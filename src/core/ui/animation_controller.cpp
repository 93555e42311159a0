#include "core/ui/animation_controller.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace vemba {

namespace {

bool gReduceMotion = false;

qint64 nowMs() { return Clock::current().now().toMSecsSinceEpoch(); }

}  // namespace

bool Motion::reduceMotion() { return gReduceMotion; }
void Motion::setReduceMotion(bool on) { gReduceMotion = on; }

AnimationController::AnimationController(Duration duration, QObject* parent) : QObject(parent), duration_(duration) {}

AnimationController::~AnimationController() { handle_.cancel(); }

void AnimationController::forward() {
  repeating_ = false;
  run(1, duration_);
}

void AnimationController::reverse() {
  repeating_ = false;
  run(0, reverseDuration_.value_or(duration_));
}

void AnimationController::repeat(bool reverse) {
  if (Motion::reduceMotion()) {
    stop();
    return;
  }
  repeating_ = true;
  repeatReverse_ = reverse;
  run(1, duration_);
}

void AnimationController::stop() {
  repeating_ = false;
  running_ = false;
  handle_.cancel();
  handle_ = {};
}

void AnimationController::setValue(qreal value) {
  stop();
  value_ = std::clamp<qreal>(value, 0, 1);
  emit valueChanged(value_);
  setStatus(value_ >= 1 ? Status::completed : value_ <= 0 ? Status::dismissed : status_);
}

void AnimationController::run(qreal target, Duration duration) {
  handle_.cancel();
  handle_ = {};
  from_ = value_;
  target_ = target;
  // A partial run takes its share of the full duration, so reversing halfway takes half the time.
  const qreal distance = std::abs(target - value_);
  runDuration_ = Duration(static_cast<qint64>(std::llround(duration.count() * distance)));
  startedAt_ = nowMs();
  running_ = true;
  if (runDuration_.count() <= 0) {
    tick();
    return;
  }
  scheduleFrame();
  setStatus(target >= 1 ? Status::forward : Status::reverse);
}

void AnimationController::tick() {
  const qint64 elapsed = nowMs() - startedAt_;
  const qreal progress =
      runDuration_.count() <= 0 ? 1.0 : std::clamp<qreal>(qreal(elapsed) / runDuration_.count(), 0, 1);
  value_ = progress >= 1 ? target_ : from_ + (target_ - from_) * progress;
  // Listeners may delete the controller (a finished toast removes itself).
  QPointer<AnimationController> self(this);
  emit valueChanged(value_);
  if (!self) return;
  if (progress < 1) {
    scheduleFrame();
    return;
  }
  handle_ = {};
  if (repeating_ && !Motion::reduceMotion()) {
    // Keep the cycle's phase: the time beyond the end of this run belongs to the next one.
    const qint64 overshoot = std::max<qint64>(0, elapsed - runDuration_.count());
    const qreal next = repeatReverse_ ? (target_ >= 1 ? 0 : 1) : 1;
    if (!repeatReverse_) value_ = 0;
    from_ = value_;
    target_ = next;
    runDuration_ = duration_;
    startedAt_ = nowMs() - std::min<qint64>(overshoot, duration_.count());
    scheduleFrame();
    setStatus(next >= 1 ? Status::forward : Status::reverse);
    return;
  }
  repeating_ = false;
  running_ = false;
  setStatus(target_ >= 1 ? Status::completed : Status::dismissed);
}

void AnimationController::scheduleFrame() {
  // Frames every 16 ms, and one exactly at the end so a run lasts its duration to the millisecond.
  const qint64 remaining = runDuration_.count() - (nowMs() - startedAt_);
  const qint64 delay = std::clamp<qint64>(remaining, 1, Motion::frameInterval.count());
  handle_ = Clock::current().startTimer(Duration(delay), [this] { tick(); });
}

void AnimationController::setStatus(Status status) {
  if (status == status_) return;
  status_ = status;
  emit statusChanged(status);
}

}  // namespace vemba
#include "moc_animation_controller.cpp"
