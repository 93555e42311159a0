#pragma once

#include <QObject>

#include "core/async/clock.h"
#include "core/design/curves.h"

namespace vemba {

// Motion preferences of the whole app. With reduce motion on, repeating animations do not run.
namespace Motion {
bool reduceMotion();
void setReduceMotion(bool on);
// Frame interval of every animation: about 60 frames a second.
inline constexpr Duration frameInterval{16};
}  // namespace Motion

// A value running between 0 and 1 over a duration, driven by the current Clock, so tests step it with
// virtual time. `value()` is the raw linear progress; `curved()` applies the curve (the reverse run uses
// the same curve).
class AnimationController : public QObject {
  Q_OBJECT

public:
  enum class Status { dismissed, forward, reverse, completed };

  explicit AnimationController(Duration duration, QObject* parent = nullptr);
  ~AnimationController() override;

  void setDuration(Duration duration) { duration_ = duration; }
  // Duration of the reverse run; the forward duration when unset.
  void setReverseDuration(Duration duration) { reverseDuration_ = duration; }
  void setCurve(Curve curve) { curve_ = curve; }

  Duration duration() const { return duration_; }
  qreal value() const { return value_; }
  qreal curved() const { return curve_(value_); }
  Status status() const { return status_; }
  bool isAnimating() const { return running_; }

  void forward();
  void reverse();
  // Runs from 0 to 1 again and again (a saw-tooth), or back and forth when reverse is set. Does nothing
  // while reduce motion is on.
  void repeat(bool reverse = false);
  void stop();
  void setValue(qreal value);

signals:
  void valueChanged(qreal value);
  void statusChanged(vemba::AnimationController::Status status);

private:
  void run(qreal target, Duration duration);
  void tick();
  void scheduleFrame();
  void setStatus(Status status);

  Duration duration_;
  std::optional<Duration> reverseDuration_;
  Curve curve_ = &Curves::linear;
  qreal value_ = 0;
  Status status_ = Status::dismissed;
  TimerHandle handle_;
  qint64 startedAt_ = 0;
  qreal from_ = 0;
  qreal target_ = 0;
  Duration runDuration_{0};
  bool repeating_ = false;
  bool running_ = false;
  bool repeatReverse_ = false;
};

}  // namespace vemba
