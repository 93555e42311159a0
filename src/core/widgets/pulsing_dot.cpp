#include "core/widgets/pulsing_dot.h"

#include <QPainter>
#include <QPointer>

#include <cmath>

#include "core/widgets/frame_ticker.h"
#include "core/design/app_palette.h"

namespace vemba {

PulsingDot::PulsingDot(ColorRole color, qreal size, Duration delay, Duration period, QWidget* parent)
    : QWidget(parent), color_(std::move(color)), size_(size), delay_(delay), period_(period),
      ticker_(new FrameTicker([this](qint64 ms) {
        opacity_ = opacityAt(ms, period_.count());
        update();
      }, this)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(sizeHint());
}

PulsingDot::~PulsingDot() { delayTimer_.cancel(); }

qreal PulsingDot::opacityAt(qint64 elapsedMs, qint64 periodMs) {
  if (periodMs <= 0) return 1;
  const qint64 inCycle = elapsedMs % (2 * periodMs);
  const qreal v = inCycle < periodMs ? qreal(inCycle) / periodMs : qreal(2 * periodMs - inCycle) / periodMs;
  return 1.0 - 0.75 * v;
}

bool PulsingDot::isPulsing() const { return ticker_->isActive(); }

QSize PulsingDot::sizeHint() const { return QSize(int(std::ceil(size_)), int(std::ceil(size_))); }

void PulsingDot::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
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

void PulsingDot::startPulse() { ticker_->start(); }

void PulsingDot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor c = color_(AppPalette::of(this));
  c.setAlphaF(c.alphaF() * opacity_);
  painter.setPen(Qt::NoPen);
  painter.setBrush(c);
  painter.drawEllipse(QRectF((width() - size_) / 2, (height() - size_) / 2, size_, size_));
}

}  // namespace vemba
