/*
 * Builds one path of short polylines, a separate subpath for each dash, and strokes it once with a
 * solid pen.
 */
#include "core/widgets/dashed_outline.h"

#include <QPainter>
#include <QPainterPath>

namespace vemba {

void DashedOutlinePainter::paint(QPainter& painter, const QRectF& area) const {
  // A positive dash also keeps the loop below advancing when the gap is zero.
  if (stroke_ <= 0 || dash_ <= 0) return;
  const qreal half = stroke_ / 2;
  const QRectF box = area.adjusted(half, half, -half, -half);
  QPainterPath outline;
  if (circle_) {
    outline.addEllipse(box);
  } else {
    const qreal radius = std::min(area.width(), area.height()) / 2;
    outline.addRoundedRect(box, radius, radius);
  }
  // Walked by length so each dash is exactly as long as asked, the last one cut at the contour's end.
  const qreal length = outline.length();
  QPainterPath dashes;
  for (qreal at = 0; at < length; at += dash_ + gap_) {
    const qreal end = std::min(at + dash_, length);
    // Points lie at most one unit apart so dashes follow curves: a dash of 4 gets 5 points. At
    // least two keeps the division by steps - 1 valid.
    const int steps = std::max(2, int(std::ceil((end - at) / 1.0)) + 1);
    for (int i = 0; i < steps; ++i) {
      const QPointF point = outline.pointAtPercent(outline.percentAtLength(at + (end - at) * i / (steps - 1)));
      if (i == 0)
        dashes.moveTo(point);
      else
        dashes.lineTo(point);
    }
  }
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(color_, stroke_);
  // Other cap styles would lengthen each dash by half the stroke at both ends.
  pen.setCapStyle(Qt::FlatCap);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(dashes);
  painter.restore();
}

}  // namespace vemba
