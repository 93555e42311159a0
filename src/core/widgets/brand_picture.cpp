#include "core/widgets/brand_picture.h"

#include "core/design/blur.h"

#include <QCache>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <map>
#include <memory>

namespace vemba {
namespace {

QSvgRenderer* rendererFor(const QString& path) {
  // One parsed picture per file for the life of the program.
  static std::map<QString, std::unique_ptr<QSvgRenderer>> renderers;
  auto& renderer = renderers[path];
  if (!renderer) renderer = std::make_unique<QSvgRenderer>(path);
  return renderer.get();
}

// Each channel times alpha / 255, rounded as the raster engine rounds.
QRgb scaledBy(QRgb pixel, int alpha) {
  QRgb out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint t = ((pixel >> shift) & 0xff) * uint(alpha);
    out |= ((t + (t >> 8) + 0x80) >> 8) << shift;
  }
  return out;
}

}  // namespace

qreal BrandPicture::deviceScale(const QPainter& painter) {
  const QTransform t = painter.deviceTransform();
  return qMax<qreal>(1, std::hypot(t.m11(), t.m12()));
}

qreal BrandPicture::aspect(const QString& path) {
  const QSizeF size = rendererFor(path)->viewBoxF().size();
  return size.height() > 0 ? size.width() / size.height() : 1.0;
}

QImage BrandPicture::render(const QString& path, qreal height, qreal dpr, std::optional<QColor> tint) {
  static QCache<QString, QImage> cache(64);
  const QString key = QStringLiteral("%1|%2|%3|%4").arg(path).arg(height).arg(dpr).arg(tint ? tint->rgba() : 0u);
  if (QImage* hit = cache.object(key)) return *hit;
  const qreal width = height * aspect(path);
  QImage image(QSize(qMax(1, qCeil(width * dpr)), qMax(1, qCeil(height * dpr))), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    rendererFor(path)->render(&painter, QRectF(QPointF(0, 0), image.size()));
    if (tint) {
      painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
      painter.fillRect(image.rect(), *tint);
    }
  }
  image.setDevicePixelRatio(dpr);
  cache.insert(key, new QImage(image));
  return image;
}

QImage BrandPicture::blurredSilhouette(const QImage& source, const QColor& color, qreal sigma, int* padding) {
  const int pad = qCeil(sigma * 3);
  QImage out(source.size() + QSize(2 * pad, 2 * pad), QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  // The colour at the picture's coverage, as drawing the picture and filling over it in SourceIn mode
  // gives, written here: a painter costs more, handing fills of an image this size to its thread pool.
  const QImage plain = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QRgb premultiplied = qPremultiply(color.rgba());
  for (int y = 0; y < plain.height(); ++y) {
    const auto* from = reinterpret_cast<const QRgb*>(plain.constScanLine(y));
    auto* to = reinterpret_cast<QRgb*>(out.scanLine(y + pad)) + pad;
    for (int x = 0; x < plain.width(); ++x) to[x] = scaledBy(premultiplied, qAlpha(from[x]));
  }
  out.setDevicePixelRatio(source.devicePixelRatio());
  if (sigma > 0) out = blurredReduced(std::move(out), sigma);
  if (padding) *padding = pad;
  return out;
}

}  // namespace vemba
