/*
 * Paints a three-quarter arc whose angle follows a repeating 1.1-second animation; showing the
 * widget starts the animation, hiding stops it, and each new value asks for a repaint.
 */
#include "features/auth/presentation/widgets/circular_spinner.h"

#include <QPainter>

#include "core/ui/animation_controller.h"

namespace vemba {

CircularSpinner::CircularSpinner(qreal size, qreal stroke, ColorRole color, QWidget* parent)
    : QWidget(parent),
      size_(size),
      stroke_(stroke),
      color_(std::move(color)),
      turn_(new AnimationController(Duration(1100), this)) {
  connect(turn_, &AnimationController::valueChanged, this, [this] { update(); });
  setAttribute(Qt::WA_TranslucentBackground);
  setAccessibleName(QStringLiteral("Loading"));
  setFixedSize(sizeHint());
}

QSize CircularSpinner::sizeHint() const { return QSize(qCeil(size_), qCeil(size_)); }

void CircularSpinner::showEvent(QShowEvent*) { turn_->repeat(); }
void CircularSpinner::hideEvent(QHideEvent*) { turn_->stop(); }

void CircularSpinner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(color_(AppPalette::of(this)), stroke_);
  pen.setCapStyle(Qt::RoundCap);
  painter.setPen(pen);
  // A pen is centred on its path, so half the stroke falls outside it. Size 20 and stroke 2 give a
  // ring 18 wide at offset 1, whose outer edge just touches the widget's bounds.
  const qreal inset = stroke_ / 2;
  const QRectF ring(inset, inset, size_ - stroke_, size_ - stroke_);
  // Qt angles are in 1/16 degree, counter-clockwise: the arc turns clockwise.
  const int start = int(-turn_->value() * 360 * 16) + 90 * 16;
  painter.drawArc(ring, start, -270 * 16);
}

}  // namespace vemba
#include "moc_circular_spinner.cpp"
