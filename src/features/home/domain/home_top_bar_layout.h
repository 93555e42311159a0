#pragma once

#include <QRectF>
#include <QSizeF>

namespace vemba {

struct HomeTopBarPlacement {
  QRectF wordmark;
  QRectF end;
};

// The home top bar: the end group right-aligned endInset from the right edge, the wordmark centred,
// pushed left by a wide end group (6 before it) but never closer than leftClearance to the left edge,
// the room the shell's floating menu button takes. When even that does not fit it overlaps rather
// than shrinks.
HomeTopBarPlacement placeHomeTopBar(QSizeF bar, QSizeF wordmark, QSizeF end, qreal leftClearance = 72,
                                    qreal endInset = 16);

}  // namespace vemba
