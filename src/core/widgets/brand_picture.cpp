#include "core/widgets/brand_picture.h"

#include "core/design/blur.h"
#include "core/design/kept_pictures.h"
#include "core/platform/svg_module.h"

#include <QCache>
#include <QPainter>
#include <QResource>

#include <array>
#include <cmath>
#include <map>
#include <memory>

namespace vemba {
namespace {

SvgPicture* rendererFor(const QString& path) {
  // One parsed picture per file for the life of the program.
  static std::map<QString, std::unique_ptr<SvgPicture>> renderers;
  auto& renderer = renderers[path];
  if (!renderer) renderer = openSvg(path);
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

qreal aspectOf(SvgPicture& renderer) {
  const QSizeF size = renderer.viewBox().size();
  return size.height() > 0 ? size.width() / size.height() : 1.0;
}

// The aspect of the root element's view box, read by hand from an embedded picture: a widget's size is
// needed before it paints, and a picture kept from an earlier run needs no parse of its SVG otherwise.
// None when the picture is not embedded uncompressed or has no plain view box of four numbers.
std::optional<qreal> viewBoxAspect(const QString& path) {
  const QResource resource(path);
  if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression) return std::nullopt;
  const QByteArrayView svg(resource.data(), resource.size());
  const qsizetype root = svg.indexOf("<svg");
  const qsizetype end = root < 0 ? -1 : svg.indexOf('>', root);
  if (end < 0) return std::nullopt;
  const QByteArrayView tag = svg.sliced(root, end - root);
  const qsizetype at = tag.indexOf(" viewBox=\"");
  const qsizetype close = at < 0 ? -1 : tag.indexOf('"', at + 10);
  if (close < 0) return std::nullopt;
  const QList<QByteArray> numbers =
      tag.sliced(at + 10, close - at - 10).toByteArray().replace(',', ' ').simplified().split(' ');
  if (numbers.size() != 4) return std::nullopt;
  bool wide = false;
  bool high = false;
  const double width = numbers[2].toDouble(&wide);
  const double height = numbers[3].toDouble(&high);
  if (!wide || !high || !(width > 0) || !(height > 0)) return std::nullopt;
  return width / height;
}

QImage drawPicture(SvgPicture& renderer, qreal height, qreal dpr, std::optional<QColor> tint) {
  const qreal width = height * aspectOf(renderer);
  QImage image(QSize(qMax(1, qCeil(width * dpr)), qMax(1, qCeil(height * dpr))), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), image.size()));
    if (tint) {
      painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
      painter.fillRect(image.rect(), *tint);
    }
  }
  image.setDevicePixelRatio(dpr);
  return image;
}

QString renderKey(const QString& path, qreal height, qreal dpr, std::optional<QColor> tint) {
  return QStringLiteral("%1|%2|%3|%4").arg(path).arg(height).arg(dpr).arg(tint ? tint->rgba() : 0u);
}

QCache<QString, QImage>& renders() {
  static QCache<QString, QImage> cache(64);
  return cache;
}

}  // namespace

qreal BrandPicture::deviceScale(const QPainter& painter) {
  const QTransform t = painter.deviceTransform();
  return qMax<qreal>(1, std::hypot(t.m11(), t.m12()));
}

qreal BrandPicture::aspect(const QString& path) {
  static std::map<QString, qreal> aspects;
  auto known = aspects.find(path);
  if (known == aspects.end()) {
    const std::optional<qreal> read = viewBoxAspect(path);
    known = aspects.emplace(path, read ? *read : aspectOf(*rendererFor(path))).first;
  }
  return known->second;
}

QImage BrandPicture::render(const QString& path, qreal height, qreal dpr, std::optional<QColor> tint) {
  const QString key = renderKey(path, height, dpr, tint);
  if (QImage* hit = renders().object(key)) return *hit;
  // Kept between runs too: an earlier start's picture needs no parse of the SVG nor a render.
  QImage image = KeptPictures::findOrDraw(QStringLiteral("brand|") + key,
                                          [&] { return drawPicture(*rendererFor(path), height, dpr, tint); });
  renders().insert(key, new QImage(image));
  return image;
}

QImage BrandPicture::renderApart(const QString& path, qreal height, qreal dpr, std::optional<QColor> tint) {
  return drawPicture(*openSvg(path), height, dpr, tint);
}

void BrandPicture::keep(const QString& path, qreal height, qreal dpr, std::optional<QColor> tint, const QImage& image) {
  renders().insert(renderKey(path, height, dpr, tint), new QImage(image));
}

QImage BrandPicture::blurredSilhouette(const QImage& source, const QColor& color, qreal sigma, int* padding) {
  const int pad = qCeil(sigma * 3);
  if (padding) *padding = pad;
  // The colour at each coverage, as drawing the picture and filling over it in SourceIn mode gives,
  // written straight: a painter costs more, handing fills of an image this size to its thread pool.
  const QRgb premultiplied = qPremultiply(color.rgba());
  std::array<QRgb, 256> atCoverage{};
  for (int alpha = 0; alpha < 256; ++alpha) atCoverage[static_cast<size_t>(alpha)] = scaledBy(premultiplied, alpha);
  return blurredCoverage(source, atCoverage, pad, sigma);
}

}  // namespace vemba
