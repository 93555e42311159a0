/*
 * Eases motion by finding the Bézier parameter whose x matches the progress t, then returning the
 * curve's y there; the named curves other than linear feed fixed control points to that solver.
 */
#include "core/design/curves.h"

#include <algorithm>
#include <cmath>

namespace vemba {

namespace {

// One coordinate of a curve whose end points are fixed at 0 and 1.
qreal bezierAt(qreal p1, qreal p2, qreal m) {
  return 3 * p1 * (1 - m) * (1 - m) * m + 3 * p2 * (1 - m) * m * m + m * m * m;
}

}  // namespace

qreal cubicBezier(qreal a, qreal b, qreal c, qreal d, qreal t) {
  t = std::clamp<qreal>(t, 0, 1);
  if (t == 0 || t == 1) return t;
  // Bisection on x, then y at the found parameter: cheap and plenty precise for motion.
  qreal lo = 0;
  qreal hi = 1;
  qreal mid = t;
  // Halving relies on x rising with the parameter, which holds while a and c lie in 0..1.
  for (int i = 0; i < 40; ++i) {
    mid = (lo + hi) / 2;
    const qreal x = bezierAt(a, c, mid);
    if (std::abs(x - t) < 1e-6) break;
    if (x < t)
      lo = mid;
    else
      hi = mid;
  }
  return bezierAt(b, d, mid);
}

namespace Curves {

qreal linear(qreal t) { return std::clamp<qreal>(t, 0, 1); }

qreal easeOutCubic(qreal t) { return cubicBezier(0.215, 0.61, 0.355, 1, t); }

qreal easeInCubic(qreal t) { return cubicBezier(0.55, 0.055, 0.675, 0.19, t); }

qreal easeInOut(qreal t) { return cubicBezier(0.42, 0, 0.58, 1, t); }

qreal easeOut(qreal t) { return cubicBezier(0, 0, 0.58, 1, t); }

}  // namespace Curves

}  // namespace vemba
