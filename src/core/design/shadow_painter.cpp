#include "core/design/shadow_painter.h"

#include <QCache>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "core/design/blur.h"
#include "core/design/kept_pictures.h"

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

QImage drawMask(QSizeF size, qreal radius, qreal sigma, qreal margin, qreal dpr, const QColor& color) {
  const QSizeF full(size.width() + 2 * margin, size.height() + 2 * margin);
  QImage image(QSize(static_cast<int>(std::ceil(full.width() * dpr)), static_cast<int>(std::ceil(full.height() * dpr))),
               QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(dpr, dpr);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(QPointF(margin, margin), size), radius, radius);
  }
  blurImage(image, sigma * dpr);
  {
    QPainter t(&image);
    t.setCompositionMode(QPainter::CompositionMode_SourceIn);
    t.fillRect(image.rect(), color);
  }
  image.setDevicePixelRatio(dpr);
  return image;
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
  mask->image = KeptPictures::findOrDraw(QStringLiteral("box-shadow|") + key,
                                         [&] { return drawMask(size, radius, sigma, mask->margin, dpr, color); });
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

// Splits one axis of the small mask (device pixels, `length`) at its middle pixel: the part before it,
// the stretched pixel, the part after, and the logical lengths they take in a target of `target`.
struct AxisCut {
  int before = 0;
  int middle = 0;  // 1 when the axis is stretched, else 0
  int after = 0;
  qreal stretched = 0;  // logical length of the middle in the target
};

AxisCut cutAxis(int length, qreal smallLogical, qreal targetLogical, qreal dpr) {
  AxisCut cut;
  if (targetLogical <= smallLogical) {
    cut.before = length;
    return cut;
  }
  cut.before = length / 2;
  cut.middle = 1;
  cut.after = length - cut.before - 1;
  cut.stretched = targetLogical - smallLogical + 1.0 / dpr;
  return cut;
}

void drawStretched(QPainter& painter, const QRectF& box, QSizeF small, const Mask& mask, qreal dpr) {
  const QImage& image = mask.image;
  const AxisCut xs = cutAxis(image.width(), small.width(), box.width(), dpr);
  const AxisCut ys = cutAxis(image.height(), small.height(), box.height(), dpr);
  const int srcX[3] = {0, xs.before, xs.before + xs.middle};
  const int srcW[3] = {xs.before, xs.middle, xs.after};
  const int srcY[3] = {0, ys.before, ys.before + ys.middle};
  const int srcH[3] = {ys.before, ys.middle, ys.after};
  const qreal dstW[3] = {xs.before / dpr, xs.stretched, xs.after / dpr};
  const qreal dstH[3] = {ys.before / dpr, ys.stretched, ys.after / dpr};
  const QPointF origin = box.topLeft() - QPointF(mask.margin, mask.margin);
  qreal y = origin.y();
  for (int row = 0; row < 3; ++row) {
    qreal x = origin.x();
    for (int col = 0; col < 3; ++col) {
      if (srcW[col] > 0 && srcH[row] > 0)
        painter.drawImage(QRectF(x, y, dstW[col], dstH[row]), image, QRect(srcX[col], srcY[row], srcW[col], srcH[row]));
      x += dstW[col];
    }
    y += dstH[row];
  }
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
    // Along a straight side the blurred edge is the same at every point, so a box much larger than its
    // corners is drawn from the mask of a small one, its middle row and column stretched: one small
    // mask serves every size (a tall card's own mask would be megabytes, blurred again at each size).
    const qreal margin = std::ceil(sigma * 3);
    const qreal core = 2 * (r + margin) + 2;
    if (box.width() > 2 * core || box.height() > 2 * core) {
      const QSizeF small(std::min(box.width(), core), std::min(box.height(), core));
      const Mask* mask = maskFor(small, r, sigma, dpr, shadow.color);
      if (!mask) continue;
      drawStretched(painter, box, small, *mask, dpr);
      continue;
    }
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
