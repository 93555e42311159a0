/*
 * Paints a named icon over a fixed square, asking the colour role for its colour at each paint, so
 * a repaint after a palette change picks up the new one.
 */
#include "core/widgets/icon_glyph.h"

#include <QPainter>

#include "core/design/app_palette.h"
#include "core/design/icons.h"

namespace vemba {

IconGlyph::IconGlyph(QString name, ColorRole color, int size, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), color_(std::move(color)) {
  setFixedSize(size, size);
  setObjectName(QStringLiteral("icon-") + name_);
}

void IconGlyph::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawIcon(painter, QRectF(rect()), name_, color_(AppPalette::of(this)));
}

}  // namespace vemba
#include "moc_icon_glyph.cpp"
