#pragma once

#include <QColor>

namespace vemba {

struct ColorFade {
  // The colour with its alpha multiplied by `factor` (not set to it); red, green and blue stay.
  static QColor fade(const QColor& color, qreal factor) {
    QColor c = color;
    c.setAlphaF(qBound<qreal>(0, color.alphaF() * factor, 1));
    return c;
  }
};

}  // namespace vemba
