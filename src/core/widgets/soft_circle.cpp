/*
 * Paints a filled circle with a centred icon, and builds a list row that starts with such a
 * circle. Colours are held as roles and resolved at each paint, so they come from the palette in
 * force at that moment. The row builder sets the circle, a two-line text column and an optional
 * control side by side, and makes the new row the parent of all of them.
 */
#include "core/widgets/soft_circle.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

#include "core/design/app_palette.h"
#include "core/design/icons.h"
#include "core/widgets/palette_text.h"

namespace vemba {

SoftCircle::SoftCircle(Icon icon, qreal size, std::optional<ColorRole> color, QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)), size_(size), color_(std::move(color)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(sizeHint());
}

// Rounded up so that a fractional circle fits: 20.5 gives a 21 pixel square, and painting leaves
// 0.25 free on each side.
QSize SoftCircle::sizeHint() const { return QSize(int(std::ceil(size_)), int(std::ceil(size_))); }

void SoftCircle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& p = AppPalette::of(this);
  const QRectF circle((width() - size_) / 2, (height() - size_) / 2, size_, size_);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color_ ? (*color_)(p) : p.sunken);
  painter.drawEllipse(circle);
  const qreal iconSize = icon_.size.value_or(size_ * 0.48);
  QRectF iconBox(0, 0, iconSize, iconSize);
  iconBox.moveCenter(circle.center());
  drawIcon(painter, iconBox, icon_.name, icon_.color ? (*icon_.color)(p) : p.muted);
}

QWidget* softCircleRow(const QString& icon, ColorRole iconColor, ColorRole circle, int circleSize, PaletteText* title,
                       PaletteText* line, QWidget* trailing, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* across = new QHBoxLayout(row);
  across->setContentsMargins(16, 14, 16, 14);
  across->setSpacing(14);
  across->addWidget(new SoftCircle({icon, std::nullopt, iconColor}, circleSize, circle, row), 0, Qt::AlignTop);
  auto* words = new QVBoxLayout;
  words->setSpacing(2);
  // Title and line are used without a check, so both must exist; only trailing may be null.
  title->setParent(row);
  line->setParent(row);
  words->addWidget(title);
  words->addWidget(line);
  across->addLayout(words, 1);
  if (trailing) {
    trailing->setParent(row);
    across->addWidget(trailing, 0, Qt::AlignVCenter);
  }
  return row;
}

}  // namespace vemba
#include "moc_soft_circle.cpp"
