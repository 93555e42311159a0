/*
 * Paints three dots whose height and opacity follow one repeating controller value, each dot a
 * third of a period behind the one before it. Showing the widget starts the controller, a value
 * change asks for a repaint, and paintEvent works out the dots afresh from the current value.
 * Hiding stops the controller, so a loader off screen asks for no more repaints.
 */
#include "core/widgets/vemba_loader.h"

#include <QPainter>

#include <cmath>
#include <numbers>

#include "core/design/app_palette.h"
#include "core/ui/animation_controller.h"

namespace vemba {

VembaLoader::VembaLoader(qreal size, std::optional<ColorRole> color, QWidget* parent)
    : QWidget(parent),
      size_(size),
      color_(std::move(color)),
      wave_(new AnimationController(Duration(kPeriodMs), this)) {
  connect(wave_, &AnimationController::valueChanged, this, [this] { update(); });
  setAttribute(Qt::WA_TranslucentBackground);
  setAccessibleName(QStringLiteral("Loading"));
  setFixedSize(sizeHint());
}

qreal VembaLoader::phase(qreal t, int dot) {
  const qreal p = std::fmod(t - dot / 3.0, 1.0);
  return p < 0 ? p + 1 : p;
}

// Half a sine wave: the dot is highest at phase 0.25, back down at 0.5, and rests for the second
// half.
qreal VembaLoader::lift(qreal t, int dot) {
  const qreal p = phase(t, dot);
  return p < 0.5 ? std::sin(2 * std::numbers::pi * p) : 0.0;
}

QSize VembaLoader::sizeHint() const { return QSize(qRound(size_), qRound(size_ / 2)); }

void VembaLoader::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  wave_->repeat();  // a saw-tooth; does nothing while motion is reduced
}

qreal VembaLoader::value() const { return wave_->value(); }

void VembaLoader::hideEvent(QHideEvent* event) {
  wave_->stop();
  QWidget::hideEvent(event);
}

void VembaLoader::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& p = AppPalette::of(this);
  const QColor color = color_ ? (*color_)(p) : p.primary;
  const qreal d = dotDiameter();
  const qreal h = size_ / 2;
  // Resting dots sit low enough that the highest lift (0.6 d) stays inside the box.
  const qreal restTop = (h - d) / 2 + 0.3 * d;
  painter.setPen(Qt::NoPen);
  for (int i = 0; i < 3; ++i) {
    const qreal l = lift(value(), i);
    QColor c = color;
    // Scales the colour's own alpha, so a translucent role stays translucent.
    c.setAlphaF(color.alphaF() * opacity(value(), i));
    painter.setBrush(c);
    painter.drawEllipse(QRectF(i * (size_ - d) / 2, restTop - l * d * 0.6, d, d));
  }
}

}  // namespace vemba
#include "moc_vemba_loader.cpp"
