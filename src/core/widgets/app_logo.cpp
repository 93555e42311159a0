/*
 * Paints a square logo tile in layers, each over the last: shadow, bordered tile, then the mark
 * centred on it. The widget's size is fixed from the constructor's size, so painting depends only
 * on that size and the current palette.
 */
#include "core/widgets/app_logo.h"

#include <QPainter>

#include "core/design/app_palette.h"
#include "core/design/shadow_painter.h"
#include "core/widgets/brand_picture.h"
#include "core/widgets/vemba_mark.h"

namespace vemba {

AppLogo::AppLogo(qreal size, QWidget* parent) : QWidget(parent), size_(size) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAccessibleName(QStringLiteral("Vemba"));
  setFixedSize(sizeHint());
}

// Two extra pixels below hold the faint shadow.
QSize AppLogo::sizeHint() const { return QSize(qCeil(size_), qCeil(size_) + 2); }

void AppLogo::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const auto& p = AppPalette::of(this);
  const QRectF tile(0, 0, size_, size_);
  const qreal r = size_ / 4;
  // The corner radius is a quarter of the side, so a tile of 40 has corners of 10.
  paintShadows(painter, tile, r, {{QColor::fromRgba(0x0D000000), {0, 1}, 2, 0}});
  painter.setPen(QPen(p.hairline, 1));
  painter.setBrush(p.isDark() ? QColor(Qt::black) : QColor(Qt::white));
  // A one-pixel pen straddles its path; the half-pixel inset keeps the whole hairline inside the
  // tile.
  painter.drawRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), r, r);
  const qreal dpr = BrandPicture::deviceScale(painter);
  const qreal markHeight = 0.6 * size_;
  const QImage mark = BrandPicture::render(VembaMark::picture, markHeight, dpr, p.isDark() ? p.cream : p.ink);
  // The image is measured in device pixels, so its width is divided by the scale to get logical
  // units.
  const QSizeF markSize(mark.width() / dpr, markHeight);
  painter.drawImage(QRectF(tile.center() - QPointF(markSize.width() / 2, markSize.height() / 2), markSize), mark);
}

}  // namespace vemba
#include "moc_app_logo.cpp"
