/*
 * Paints a disc with an upright rounded bar at its centre, both scaled from one size.
 */
#include "core/widgets/one_password_mark.h"

#include <QPainter>

namespace vemba {

OnePasswordMark::OnePasswordMark(qreal size, QWidget* parent) : QWidget(parent), size_(size) {
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(sizeHint());
}

QSize OnePasswordMark::sizeHint() const { return QSize(qCeil(size_), qCeil(size_)); }

void OnePasswordMark::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // The vendor's own blue, the same in both themes.
  painter.setBrush(QColor::fromRgb(0x1A8CFF));
  // Dividing by 2.0 keeps the half pixel of an odd width: 19 gives 9.5.
  const QPointF centre(width() / 2.0, height() / 2.0);
  painter.drawEllipse(centre, size_ / 2, size_ / 2);
  // At size 18 the bar is 3 wide and 9 tall; its width stays within 2 to 4.
  const QSizeF bar = barSize(size_);
  painter.setBrush(Qt::white);
  painter.drawRoundedRect(QRectF(centre - QPointF(bar.width() / 2, bar.height() / 2), bar), 2, 2);
}

}  // namespace vemba
#include "moc_one_password_mark.cpp"
