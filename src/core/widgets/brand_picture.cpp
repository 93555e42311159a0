#include "core/widgets/brand_picture.h"

#include "core/design/blur.h"

#include <QCache>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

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
  if (padding) *padding = pad;
  // The colour at the picture's coverage, as drawing the picture and filling over it in SourceIn mode
  // gives, written here: a painter costs more, handing fills of an image this size to its thread pool.
  const QImage plain = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QRgb premultiplied = qPremultiply(color.rgba());
  std::array<QRgb, 256> atCoverage{};
  for (int alpha = 0; alpha < 256; ++alpha) atCoverage[static_cast<size_t>(alpha)] = scaledBy(premultiplied, alpha);
  const QSize padded = source.size() + QSize(2 * pad, 2 * pad);
  const qreal ratio = source.devicePixelRatio();

  const int factor = blurReduction(sigma);
  if (factor == 1) {
    QImage out(padded, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    for (int y = 0; y < plain.height(); ++y) {
      const auto* from = reinterpret_cast<const QRgb*>(plain.constScanLine(y));
      auto* to = reinterpret_cast<QRgb*>(out.scanLine(y + pad)) + pad;
      for (int x = 0; x < plain.width(); ++x) to[x] = atCoverage[qAlpha(from[x])];
    }
    out.setDevicePixelRatio(ratio);
    return sigma > 0 ? blurredReduced(std::move(out), sigma) : out;
  }

  // A wide blur runs on the silhouette averaged down in blocks: the blocks are summed straight from the
  // picture, without the full-size padded copy (its margins are transparent and add nothing).
  const int w = (padded.width() + factor - 1) / factor;
  const int h = (padded.height() + factor - 1) / factor;
  // Two channels a word, in 16-bit halves: a block holds at most 16 pixels, whose sum of 255s fits.
  std::vector<quint32> sums(static_cast<size_t>(w) * h * 2, 0u);
  for (int y = 0; y < plain.height(); ++y) {
    const auto* from = reinterpret_cast<const QRgb*>(plain.constScanLine(y));
    quint32* row = &sums[static_cast<size_t>((y + pad) / factor) * w * 2];
    int block = pad / factor;
    int blockEnd = (block + 1) * factor - pad;  // the first picture column of the next block
    for (int x = 0; x < plain.width(); ++block, blockEnd += factor) {
      const int end = std::min(blockEnd, plain.width());
      quint32 redBlue = 0;
      quint32 greenAlpha = 0;
      for (; x < end; ++x) {
        const QRgb value = atCoverage[qAlpha(from[x])];
        redBlue += value & 0x00ff00ffu;
        greenAlpha += (value >> 8) & 0x00ff00ffu;
      }
      row[2 * block] += redBlue;
      row[2 * block + 1] += greenAlpha;
    }
  }
  QImage small(w, h, QImage::Format_ARGB32_Premultiplied);
  const quint32 area = static_cast<quint32>(factor * factor);
  auto level = [area](quint32 total) { return (total + area / 2) / area; };
  for (int y = 0; y < h; ++y) {
    const quint32* sum = &sums[static_cast<size_t>(y) * w * 2];
    auto* out = reinterpret_cast<quint32*>(small.scanLine(y));
    for (int x = 0; x < w; ++x, sum += 2)
      out[x] = level(sum[0] & 0xffff) | (level(sum[1] & 0xffff) << 8) | (level(sum[0] >> 16) << 16) |
               (level(sum[1] >> 16) << 24);
  }
  small.setDevicePixelRatio(ratio / factor);
  return blurredAveraged(std::move(small), sigma, factor);
}

}  // namespace vemba
