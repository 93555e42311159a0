#pragma once

#include <QWidget>

#include "core/async/clock.h"
#include "core/widgets/color_role.h"

namespace vemba {

class FrameTicker;

// A dot whose opacity breathes between 1 and 0.25, one fade per period, after a start delay.
class PulsingDot : public QWidget {
  Q_OBJECT
public:
  PulsingDot(ColorRole color, qreal size, Duration delay, Duration period, QWidget* parent = nullptr);
  ~PulsingDot() override;

  // The opacity now: 1 until the pulse starts.
  qreal opacity() const { return opacity_; }
  bool isPulsing() const;
  // Opacity after `elapsedMs` of pulsing: forward then reverse, each leg one period.
  static qreal opacityAt(qint64 elapsedMs, qint64 periodMs);

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void startPulse();

  ColorRole color_;
  qreal size_;
  Duration delay_, period_;
  FrameTicker* ticker_;
  TimerHandle delayTimer_;
  bool started_ = false;
  qreal opacity_ = 1;
};

}  // namespace vemba
