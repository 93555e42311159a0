#pragma once

#include <QRectF>

#include "core/design/box_shadow.h"

class QPainter;

namespace vemba {

// Paints the shadows of a rounded box (a circle when the radius is half the side), in list order, the way a
// box decoration casts them: each one the box moved by the offset, grown by the spread and blurred with
// the blur radius. Paint the box itself afterwards. Blurred masks are cached, so repaints are cheap.
void paintShadows(QPainter& painter, const QRectF& rect, qreal radius, const ShadowList& shadows);

// How far the shadows reach beyond the box on each side; widgets keep this much margin.
qreal shadowExtent(const ShadowList& shadows);

}  // namespace vemba
