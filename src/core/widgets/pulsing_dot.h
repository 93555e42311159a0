#pragma once

#include <QWidget>

#include "core/async/clock.h"
#include "core/widgets/color_role.h"

namespace vemba {

class AnimationController;

// A dot whose opacity breathes between 1 and 0.25, one fade per period, after a start delay.
class PulsingDot : public QWidget {
  Q_OBJECT
public:
  PulsingDot(ColorRole color, qreal size, Duration delay, Duration period, QWidget* parent = nullptr);
  ~PulsingDot() override;

  // The opacity now: 1 until the pulse starts.
  qreal opacity() const;
  bool isPulsing() const;
  // Opacity for the controller's value: 1 at the start, 0.25 at the end of a fade.
  static qreal opacityFor(qreal value) { return 1.0 - 0.75 * value; }

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void startPulse();

  ColorRole color_;
  qreal size_;
  Duration delay_, period_;
  AnimationController* pulse_;
  TimerHandle delayTimer_;
  bool started_ = false;
};

}  // namespace vemba
