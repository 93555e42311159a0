/*
 * Draws a round button and passes its clicks to a callback. Enter and leave events only record the
 * hover state and ask for a repaint; painting then combines that state with the button's own
 * pressed state.
 */
#include "core/widgets/back_circle.h"

#include <QPainter>

#include <cmath>

#include "core/design/app_palette.h"
#include "core/design/icons.h"
#include "core/design/shadow_painter.h"
#include "core/widgets/color_fade.h"

namespace vemba {

BackCircle::BackCircle(std::function<void()> onTap, qreal size, QWidget* parent)
    : QAbstractButton(parent), onTap_(std::move(onTap)), size_(size) {
  setAccessibleName(QStringLiteral("Back"));
  setToolTip(QStringLiteral("Back"));
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(sizeHint());
  // An empty callback is allowed; the click then does nothing.
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (onTap_) onTap_();
  });
}

QSize BackCircle::sizeHint() const { return QSize(int(std::ceil(size_)), int(std::ceil(size_))); }

void BackCircle::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void BackCircle::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void BackCircle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& p = AppPalette::of(this);
  // The circle fills the widget's real rectangle, which is the requested size rounded up to whole
  // pixels.
  const QRectF circle = QRectF(rect());
  const qreal r = circle.height() / 2;
  paintShadows(painter, circle, r, p.cardShadow);
  painter.setPen(Qt::NoPen);
  painter.setBrush(p.card);
  painter.drawEllipse(circle);
  if (hovered_ || isDown()) {
    painter.setPen(Qt::NoPen);
    // Pressed wins over hovered: the ink tint is 0.1 while down and 0.05 for hover alone.
    painter.setBrush(ColorFade::fade(p.ink, isDown() ? 0.1 : 0.05));
    painter.drawEllipse(circle);
  }
  // The arrow stays 18 wide at every button size; in a 36 circle it spans 9 to 27.
  QRectF iconBox(0, 0, 18, 18);
  iconBox.moveCenter(circle.center());
  drawIcon(painter, iconBox, QStringLiteral("arrow_back"), p.ink);
}

}  // namespace vemba
#include "moc_back_circle.cpp"
