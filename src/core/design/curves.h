#pragma once

#include <QtGlobal>

namespace vemba {

// The easing curves of the app's motion; each maps 0..1 onto 0..1.
using Curve = qreal (*)(qreal);

namespace Curves {

qreal linear(qreal t);
// Cubic Bézier (0.215, 0.61, 0.355, 1).
qreal easeOutCubic(qreal t);
// Cubic Bézier (0.55, 0.055, 0.675, 0.19).
qreal easeInCubic(qreal t);
// The toolkit's standard ease-in-out: cubic Bézier (0.42, 0, 0.58, 1).
qreal easeInOut(qreal t);
// The standard ease-out: cubic Bézier (0, 0, 0.58, 1).
qreal easeOut(qreal t);

}  // namespace Curves

// Evaluates the cubic Bézier easing with control points (a, b) and (c, d) at t.
qreal cubicBezier(qreal a, qreal b, qreal c, qreal d, qreal t);

}  // namespace vemba
