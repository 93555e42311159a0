#pragma once

#include <QPainter>
#include <QRectF>

#include "core/design/app_palette.h"

namespace vemba {

// The pressed look of home's painted buttons: the ink at 8 % over the rounded shape.
inline void paintHomePress(QPainter& painter, const QRectF& box, qreal radius, const AppPalette& palette) {
  QColor press = palette.ink;
  press.setAlphaF(0.08);
  painter.save();
  painter.setPen(Qt::NoPen);
  painter.setBrush(press);
  painter.drawRoundedRect(box, radius, radius);
  painter.restore();
}

}  // namespace vemba
