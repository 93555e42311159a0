/*
 * Draws three dots whose opacity follows from the animation's current value alone. Each
 * valueChanged schedules a repaint, and the controller runs only from a show event to the next
 * hide event, so hidden dots cause no ticks.
 */
#include "features/dictation/presentation/widgets/typing_dots.h"

#include <QPainter>

#include <cmath>
#include <numbers>

#include "core/ui/animation_controller.h"

namespace vemba {

TypingDots::TypingDots(QColor color, QWidget* parent)
    : QWidget(parent), color_(std::move(color)), motion_(new AnimationController(Duration(kPeriodMs), this)) {
  setFixedSize(sizeHint());
  setAccessibleName(QStringLiteral("Working"));
  connect(motion_, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
}

void TypingDots::setColor(QColor color) {
  color_ = std::move(color);
  update();
}

qreal TypingDots::opacityAt(int dot, qreal t) {
  // Dot i runs i/3 of a period behind dot 0, and the + 1.0 keeps fmod's argument from going
  // negative. At t = 0, dot 0 has phase 0 and opacity 1; dot 1 has phase 2/3 and 0.25 + 0.75 *
  // 0.25 = 0.4375.
  const qreal phase = std::fmod(t - dot / 3.0 + 1.0, 1.0);
  return 0.25 + 0.75 * (0.5 + 0.5 * std::cos(2 * std::numbers::pi * phase));
}

void TypingDots::showEvent(QShowEvent* event) {
  motion_->repeat();
  QWidget::showEvent(event);
}

void TypingDots::hideEvent(QHideEvent* event) {
  motion_->stop();
  QWidget::hideEvent(event);
}

void TypingDots::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  for (int i = 0; i < 3; ++i) {
    QColor c = color_;
    c.setAlphaF(color_.alphaF() * opacityAt(i, motion_->value()));
    painter.setBrush(c);
    painter.drawEllipse(QRectF(i * (kDot + kGap), 0, kDot, kDot));
  }
}

}  // namespace vemba
#include "moc_typing_dots.cpp"
