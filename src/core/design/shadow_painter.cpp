#include "core/design/shadow_painter.h"

#include <QCache>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "core/design/blur.h"

namespace vemba {

namespace {

// The blurred shadow of a rounded box in its colour, with room for the blur around it.
struct Mask {
  QImage image;
  qreal margin = 0;  // logical pixels
};

QCache<QString, Mask>& maskCache() {
  static QCache<QString, Mask> cache(96);
  return cache;
}

const Mask* maskFor(QSizeF size, qreal radius, qreal sigma, qreal dpr, const QColor& color) {
  const QString key = QStringLiteral("%1x%2r%3s%4d%5c%6")
                          .arg(size.width(), 0, 'f', 2)
                          .arg(size.height(), 0, 'f', 2)
                          .arg(radius, 0, 'f', 2)
                          .arg(sigma, 0, 'f', 2)
                          .arg(dpr, 0, 'f', 2)
                          .arg(color.rgba(), 8, 16);
  if (const Mask* hit = maskCache().object(key)) return hit;
  auto* mask = new Mask;
  mask->margin = std::ceil(sigma * 3);
  const QSizeF full(size.width() + 2 * mask->margin, size.height() + 2 * mask->margin);
  mask->image =
      QImage(QSize(static_cast<int>(std::ceil(full.width() * dpr)), static_cast<int>(std::ceil(full.height() * dpr))),
             QImage::Format_ARGB32_Premultiplied);
  mask->image.fill(Qt::transparent);
  {
    QPainter p(&mask->image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(dpr, dpr);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(QPointF(mask->margin, mask->margin), size), radius, radius);
  }
  blurImage(mask->image, sigma * dpr);
  {
    QPainter t(&mask->image);
    t.setCompositionMode(QPainter::CompositionMode_SourceIn);
    t.fillRect(mask->image.rect(), color);
  }
  mask->image.setDevicePixelRatio(dpr);
  const int cost = std::max(1, static_cast<int>(mask->image.sizeInBytes() / (64 * 1024)));
  maskCache().insert(key, mask, cost);
  return maskCache().object(key);
}

qreal devicePixelRatioOf(const QPainter& painter) {
  const QPaintDevice* device = painter.device();
  const qreal deviceRatio = device ? device->devicePixelRatioF() : 1.0;
  const qreal scale = std::sqrt(std::abs(painter.worldTransform().determinant()));
  return std::clamp<qreal>(deviceRatio * (scale > 0 ? scale : 1.0), 1.0, 4.0);
}

}  // namespace

void paintShadows(QPainter& painter, const QRectF& rect, qreal radius, const ShadowList& shadows) {
  if (rect.isEmpty()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  for (const BoxShadow& shadow : shadows) {
    if (shadow.color.alpha() == 0) continue;
    const QRectF box =
        rect.translated(shadow.offset)
            .adjusted(-shadow.spreadRadius, -shadow.spreadRadius, shadow.spreadRadius, shadow.spreadRadius);
    if (box.width() <= 0 || box.height() <= 0) continue;
    const qreal r = std::clamp<qreal>(radius + shadow.spreadRadius, 0, std::min(box.width(), box.height()) / 2);
    const qreal sigma = BoxShadow::sigmaFor(shadow.blurRadius);
    if (sigma <= 0.3) {
      painter.setBrush(shadow.color);
      painter.drawRoundedRect(box, r, r);
      continue;
    }
    const qreal dpr = devicePixelRatioOf(painter);
    const Mask* mask = maskFor(box.size(), r, sigma, dpr, shadow.color);
    if (!mask) continue;
    painter.drawImage(box.topLeft() - QPointF(mask->margin, mask->margin), mask->image);
  }
  painter.restore();
}

qreal shadowExtent(const ShadowList& shadows) {
  qreal extent = 0;
  for (const BoxShadow& s : shadows) {
    const qreal reach = std::ceil(BoxShadow::sigmaFor(s.blurRadius) * 3) + s.spreadRadius +
                        std::max(std::abs(s.offset.x()), std::abs(s.offset.y()));
    extent = std::max(extent, reach);
  }
  return extent;
}

}  // namespace vemba
