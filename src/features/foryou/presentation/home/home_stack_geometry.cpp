/*
 * Computes the placement of the cards around a page position from its arguments alone, so layout
 * and painting agree for the same position.
 */
#include "features/foryou/presentation/home/home_stack_geometry.h"

#include <algorithm>
#include <cmath>

namespace vemba {

QList<HomeStackPlacement> placeHomeStack(qreal page, int itemCount, qreal height) {
  QList<HomeStackPlacement> out;
  if (itemCount <= 0) return out;
  const qreal v = std::clamp(page, qreal(0), qreal(itemCount - 1));
  const int front = int(std::round(v));
  const int base = int(std::floor(v));
  // Past the first or the last page the whole stack follows the drag.
  const qreal shift = (v - page) * height;
  // At page 1.4 this gives cards 4 down to 0, with card 1 in front.
  for (int i = std::min(itemCount - 1, base + 3); i >= std::max(base - 1, 0); --i) {
    const qreal rel = i - v;
    HomeStackPlacement placed;
    placed.index = i;
    if (rel > 0) {
      // Depth stops at two steps: at page 1.4, card 4 has rel 2.6, so it sits 18 px down at
      // opacity 0.4.
      const qreal k = std::min(rel, qreal(2));
      placed.scale = 1 - 0.045 * k;
      placed.dy = 9 * k;
      placed.opacity = std::clamp(3 - rel, qreal(0), qreal(1));
    } else {
      placed.dy = rel * height;
    }
    placed.dy += shift;
    placed.front = i == front;
    out.append(placed);
  }
  return out;
}

qreal homeCardIdeal(qreal windowHeight) { return std::clamp(windowHeight / 2, qreal(0), qreal(440)); }

}  // namespace vemba
