/*
 * Draws the brand picture at a fixed height in one colour, which is resolved from the palette at
 * paint time rather than stored.
 */
#include "core/widgets/vemba_mark.h"

#include <QPainter>

#include "core/design/app_palette.h"
#include "core/widgets/brand_picture.h"

namespace vemba {

VembaMark::VembaMark(qreal size, std::optional<ColorRole> color, QWidget* parent)
    : QWidget(parent), size_(size), color_(std::move(color)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAccessibleName(QStringLiteral("Vemba"));
  setFixedSize(sizeHint());
}

QSize VembaMark::sizeHint() const { return QSize(qCeil(size_ * BrandPicture::aspect(picture)), qCeil(size_)); }

void VembaMark::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const auto& p = AppPalette::of(this);
  const QImage image =
      BrandPicture::render(picture, size_, BrandPicture::deviceScale(painter), color_ ? (*color_)(p) : p.ink);
  // The image is rendered at the device scale, so its width is divided by that scale: 60 pixels at
  // scale 2 cover 30 logical units.
  painter.drawImage(QRectF(0, 0, image.width() / BrandPicture::deviceScale(painter), size_), image);
}

}  // namespace vemba
#include "moc_vemba_mark.cpp"
