#include "core/widgets/brand_picture.h"

#include <QCache>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <vector>

namespace vemba {
namespace {

QSvgRenderer* rendererFor(const QString& path) {
  static QHash<QString, QSvgRenderer*> renderers;
  auto it = renderers.find(path);
  if (it == renderers.end()) it = renderers.insert(path, new QSvgRenderer(path));
  return it.value();
}

// Three box blurs approximate a Gaussian (the usual sizes for a given sigma).
void boxBlurAlpha(std::vector<float>& a, int w, int h, int radius, bool horizontal) {
  if (radius <= 0) return;
  std::vector<float> out(a.size());
  const int n = horizontal ? w : h, lines = horizontal ? h : w;
  const float scale = 1.0f / float(2 * radius + 1);
  for (int line = 0; line < lines; ++line) {
    auto at = [&](int i) -> float& { return horizontal ? a[size_t(line * w + i)] : a[size_t(i * w + line)]; };
    float sum = 0;
    for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < n) ? at(i) : 0.0f;
    for (int i = 0; i < n; ++i) {
      (horizontal ? out[size_t(line * w + i)] : out[size_t(i * w + line)]) = sum * scale;
      const int add = i + radius + 1, drop = i - radius;
      if (add < n) sum += at(add);
      if (drop >= 0) sum -= at(drop);
    }
  }
  a.swap(out);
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
  const int w = source.width() + 2 * pad, h = source.height() + 2 * pad;
  const QImage src = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  std::vector<float> alpha(size_t(w) * size_t(h), 0.0f);
  for (int y = 0; y < src.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    for (int x = 0; x < src.width(); ++x) alpha[size_t((y + pad) * w + x + pad)] = float(qAlpha(row[x])) / 255.0f;
  }
  if (sigma > 0) {
    // Box sizes for three passes (W. Jarosz, "Fast image convolutions").
    const double ideal = std::sqrt(12.0 * sigma * sigma / 3 + 1);
    int wl = int(std::floor(ideal));
    if (wl % 2 == 0) --wl;
    const int wu = wl + 2;
    const int m = int(std::round((12.0 * sigma * sigma - 3.0 * wl * wl - 12.0 * wl - 9) / (-4.0 * wl - 4)));
    for (int pass = 0; pass < 3; ++pass) {
      const int r = ((pass < m ? wl : wu) - 1) / 2;
      boxBlurAlpha(alpha, w, h, r, true);
      boxBlurAlpha(alpha, w, h, r, false);
    }
  }
  QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
  const float ca = float(color.alphaF());
  for (int y = 0; y < h; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const float a = qBound(0.0f, alpha[size_t(y * w + x)] * ca, 1.0f);
      row[x] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), int(a * 255 + 0.5f)));
    }
  }
  out.setDevicePixelRatio(source.devicePixelRatio());
  if (padding) *padding = pad;
  return out;
}

}  // namespace vemba
