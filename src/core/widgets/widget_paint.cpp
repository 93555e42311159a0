/*
 * Painting helpers that widgets share: a font builder, a cached surface, an outlined box and the
 * room a shadow needs. The only state that outlives a call is the image cache inside
 * drawCachedSurface, which all its callers share. Two different drawings must therefore not use
 * the same key at the same size.
 */
#include "core/widgets/widget_paint.h"

#include <QCache>
#include <QPainter>
#include <QPixmap>

#include "core/design/text_style.h"
#include "core/widgets/brand_picture.h"

namespace vemba {

QFont dmSans(qreal size, int weight, qreal letterSpacing) {
  TextStyle style;
  style.size = size;
  style.weight = weight;
  style.letterSpacing = letterSpacing;
  return style.font();
}

void drawCachedSurface(QPainter& painter, const QString& key, const QSize& size,
                       const std::function<void(QPainter&)>& paint) {
  if (size.isEmpty()) return;
  const qreal scale = BrandPicture::deviceScale(painter);
  static QCache<QString, QImage> cache(64 * 1024);  // cost in KiB
  // Scale is part of the key, so "card" at 100 by 40 on a scale of 2 is stored as "card|100x40|2"
  // and a screen of another density gets its own image.
  const QString fullKey = QStringLiteral("%1|%2x%3|%4").arg(key).arg(size.width()).arg(size.height()).arg(scale);
  QImage image;
  if (QImage* hit = cache.object(fullKey)) {
    image = *hit;
  } else {
    // Rounding up keeps the last partial pixel: 101 logical pixels at 1.25 are 126.25, so the
    // image is 127 wide.
    image =
        QImage(QSize(qCeil(size.width() * scale), qCeil(size.height() * scale)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    // The painter must end before the copy below, since copying an image that is still being
    // painted on duplicates its pixels.
    p.end();
    // The cache owns the new image and may drop it at once if it costs too much; the local copy is
    // still drawn.
    cache.insert(fullKey, new QImage(image), int(image.sizeInBytes() / 1024) + 1);
  }
  painter.drawImage(QPointF(0, 0), image);
}

void paintOutlinedBox(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill, const QColor& border,
                      qreal width) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(border, width));
  painter.setBrush(fill);
  // The pen is centred on its path, so a 1 wide border is inset by 0.5 to keep its outer edge on
  // the rect.
  const qreal half = width / 2;
  painter.drawRoundedRect(rect.adjusted(half, half, -half, -half), radius, radius);
  painter.restore();
}

QMargins shadowMargins(const ShadowList& shadows) {
  QMargins room;
  for (const BoxShadow& s : shadows) {
    // Past one and a half sigma the blur is too faint to see; keep the room small.
    const qreal reach = qMax<qreal>(0, BoxShadow::sigmaFor(s.blurRadius) * 1.5 + s.spreadRadius);
    // The offset moves room from one side to the other: a reach of 12 with a y offset of 4 needs 8
    // above and 16 below. Starting from zero margins keeps a side from going negative.
    room.setLeft(qMax(room.left(), qCeil(reach - s.offset.x())));
    room.setRight(qMax(room.right(), qCeil(reach + s.offset.x())));
    room.setTop(qMax(room.top(), qCeil(reach - s.offset.y())));
    room.setBottom(qMax(room.bottom(), qCeil(reach + s.offset.y())));
  }
  return room;
}

}  // namespace vemba
