/*
 * Paints a circular button around one icon, with its state taken from QAbstractButton plus a hover
 * flag kept here. Each paint reads its colours anew from the palette through the look's two roles,
 * then layers fill, hover or press tint, focus ring and icon in that order.
 */
#include "features/conversations/presentation/widgets/round_icon_button.h"

#include <QPainter>

#include <cmath>

#include "core/design/icons.h"

namespace vemba {

RoundIconButton::RoundIconButton(QString icon, QString label, Look look, qreal size, qreal iconSize, QWidget* parent)
    : QAbstractButton(parent), icon_(std::move(icon)), look_(std::move(look)), size_(size), iconSize_(iconSize) {
  // The button draws no text, so the label reaches the user only as tooltip and accessible name.
  setAccessibleName(label);
  setToolTip(label);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize RoundIconButton::sizeHint() const { return QSize(int(std::ceil(size_)), int(std::ceil(size_))); }

void RoundIconButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppPalette& p = AppPalette::of(this);
  // Half a pixel of inset keeps the 1 wide outline inside the widget: at size 36 the circle runs
  // from 0.5 to 35.5 and its stroke from 0 to 36.
  const QRectF circle(0.5, 0.5, size_ - 1, size_ - 1);
  QColor fill = look_.fill(p);
  QColor icon = look_.icon(p);
  if (!isEnabled()) {
    fill = ColorFade::fade(fill, 0.5);
    icon = ColorFade::fade(icon, 0.5);
  }
  painter.setPen(look_.outlined ? QPen(p.hairline, 1) : Qt::NoPen);
  painter.setBrush(fill);
  painter.drawEllipse(circle);
  if (isEnabled() && (isDown() || hovered_)) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(ColorFade::fade(icon, isDown() ? 0.14 : 0.07));
    painter.drawEllipse(circle);
  }
  if (hasFocus()) {
    painter.setPen(QPen(p.focusRing, 1.4));
    painter.setBrush(Qt::NoBrush);
    // Moving in by half the 1.4 pen puts the ring's outer edge on the circle's edge instead of
    // past it.
    painter.drawEllipse(circle.adjusted(0.7, 0.7, -0.7, -0.7));
  }
  // Centred by halving the spare room: size 36 with a 20 icon starts at 8.
  drawIcon(painter, QRectF((size_ - iconSize_) / 2, (size_ - iconSize_) / 2, iconSize_, iconSize_), icon_, icon);
}

void RoundIconButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void RoundIconButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

}  // namespace vemba
#include "moc_round_icon_button.cpp"
