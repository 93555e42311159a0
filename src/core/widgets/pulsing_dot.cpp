/*
 * Paints a filled circle whose alpha follows a repeating animation. The first show starts the
 * pulse, at once or after a timer; from then on each value the controller reports schedules a
 * repaint, and painting turns that value into an opacity.
 */
#include "core/widgets/pulsing_dot.h"

#include <QPainter>
#include <QPointer>

#include <cmath>

#include "core/design/app_palette.h"
#include "core/ui/animation_controller.h"

namespace vemba {

PulsingDot::PulsingDot(ColorRole color, qreal size, Duration delay, Duration period, QWidget* parent)
    : QWidget(parent),
      color_(std::move(color)),
      size_(size),
      delay_(delay),
      period_(period),
      pulse_(new AnimationController(period, this)) {
  connect(pulse_, &AnimationController::valueChanged, this, [this] { update(); });
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(sizeHint());
}

PulsingDot::~PulsingDot() { delayTimer_.cancel(); }

qreal PulsingDot::opacity() const { return opacityFor(pulse_->value()); }

bool PulsingDot::isPulsing() const { return pulse_->isAnimating(); }

// Rounded up so a fractional size is not cut off: 6.5 gets a 7-pixel widget, with the circle inset
// by 0.25.
QSize PulsingDot::sizeHint() const { return QSize(int(std::ceil(size_)), int(std::ceil(size_))); }

void PulsingDot::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Later shows neither restart the pulse nor arm a second timer.
  if (started_) return;
  started_ = true;
  if (delay_.count() <= 0) {
    startPulse();
    return;
  }
  QPointer<PulsingDot> self(this);
  delayTimer_ = Clock::current().startTimer(delay_, [self] {
    if (self) self->startPulse();
  });
}

void PulsingDot::startPulse() { pulse_->repeat(true); }  // 1 → 0.25 → 1 …

void PulsingDot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor c = color_(AppPalette::of(this));
  // Scales the colour's own alpha: 0.8 at value 0.5 (opacity 0.625) is painted at 0.5.
  c.setAlphaF(c.alphaF() * opacity());
  painter.setPen(Qt::NoPen);
  painter.setBrush(c);
  painter.drawEllipse(QRectF((width() - size_) / 2, (height() - size_) / 2, size_, size_));
}

}  // namespace vemba
#include "moc_pulsing_dot.cpp"
