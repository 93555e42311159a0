#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace vemba {

// A dashed outline around an area: inset by half the stroke, an oval (circle) or a rounded rectangle
// whose radius is half the area's shorter side (a stadium), dashes from the contour's start.
class DashedOutlinePainter {
public:
  DashedOutlinePainter(QColor color, qreal strokeWidth, qreal dashLength, qreal gapLength, bool circle = false)
      : color_(color), stroke_(strokeWidth), dash_(dashLength), gap_(gapLength), circle_(circle) {}

  void paint(QPainter& painter, const QRectF& area) const;
  bool operator==(const DashedOutlinePainter&) const = default;

private:
  QColor color_;
  qreal stroke_;
  qreal dash_;
  qreal gap_;
  bool circle_;
};

}  // namespace vemba
