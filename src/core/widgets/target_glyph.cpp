/*
 * Strokes three concentric rings on a 24-unit grid scaled to the requested size, in a palette role
 * resolved at each paint.
 */
#include "core/widgets/target_glyph.h"

#include <QPainter>

#include "core/design/app_palette.h"

namespace vemba {

TargetGlyph::TargetGlyph(qreal size, ColorRole color, QWidget* parent)
    : QWidget(parent), size_(size), color_(std::move(color)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(sizeHint());
}

QSize TargetGlyph::sizeHint() const { return QSize(qCeil(size_), qCeil(size_)); }

void TargetGlyph::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // At size 48 a unit is 2: the rings get radii 20, 12 and 4 and a 3.8 stroke.
  const qreal unit = size_ / 24;
  painter.setPen(QPen(color_(AppPalette::of(this)), 1.9 * unit));
  painter.setBrush(Qt::NoBrush);
  const QPointF centre(width() / 2.0, height() / 2.0);
  for (const qreal r : {10.0, 6.0, 2.0}) painter.drawEllipse(centre, r * unit, r * unit);
}

}  // namespace vemba
#include "moc_target_glyph.cpp"
