/*
 * Draws the wordmark picture at a fixed height in the palette's ink, looked up on each paint.
 */
#include "core/widgets/vemba_wordmark.h"

#include <QPainter>

#include "core/design/app_palette.h"
#include "core/widgets/brand_picture.h"

namespace vemba {

VembaWordmark::VembaWordmark(qreal size, QWidget* parent) : QWidget(parent), size_(size) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAccessibleName(QStringLiteral("Vemba"));
  setFixedSize(sizeHint());
}

// Rounded up so that a fractional size is not cut off at the right or bottom edge.
QSize VembaWordmark::sizeHint() const { return QSize(qCeil(size_ * BrandPicture::aspect(picture)), qCeil(size_)); }

void VembaWordmark::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QImage image =
      BrandPicture::render(picture, size_, BrandPicture::deviceScale(painter), AppPalette::of(this).ink);
  // Dividing by the device scale turns the rendered pixel width back into logical units.
  painter.drawImage(QRectF(0, 0, image.width() / BrandPicture::deviceScale(painter), size_), image);
}

}  // namespace vemba
#include "moc_vemba_wordmark.cpp"
