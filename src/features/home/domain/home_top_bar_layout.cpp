/*
 * Computes where the end group and the wordmark of home's top bar go, both centred vertically.
 */
#include "features/home/domain/home_top_bar_layout.h"

#include <algorithm>

namespace vemba {

HomeTopBarPlacement placeHomeTopBar(QSizeF bar, QSizeF wordmark, QSizeF end, qreal leftClearance, qreal endInset) {
  const qreal w = bar.width();
  const qreal h = bar.height();
  const QSizeF endSize(std::min(end.width(), w), std::min(end.height(), h));
  const QSizeF markSize(std::min(wordmark.width(), w), std::min(wordmark.height(), h));
  HomeTopBarPlacement placed;
  placed.end = QRectF(QPointF(w - endInset - endSize.width(), (h - endSize.height()) / 2), endSize);
  qreal limit = w - endInset;
  if (endSize.width() > 0) limit = w - endInset - endSize.width() - 6;
  qreal x = (w - markSize.width()) / 2;
  // In a 400 wide bar a 120 wide mark centres at 140 and ends at 260; a 150 wide end group puts
  // the limit at 228, so the mark moves to 108.
  if (x + markSize.width() > limit) x = std::max(limit - markSize.width(), leftClearance);
  placed.wordmark = QRectF(QPointF(x, (h - markSize.height()) / 2), markSize);
  return placed;
}

}  // namespace vemba
