/*
 * Sizes and paints a one-line text button with an optional icon before the text. The size hint and
 * the painting measure the label with the same font and icon constants, so they have to change
 * together. Hovering only sets a flag and asks for a repaint.
 */
#include "features/auth/presentation/widgets/text_button.h"

#include <QFontMetricsF>
#include <QPainter>

#include "core/design/icons.h"
#include "core/widgets/widget_paint.h"

namespace vemba {

namespace {

constexpr qreal kIconSize = 18;
constexpr qreal kIconGap = 6;

}  // namespace

TextButton::TextButton(const QString& text, ColorRole color, qreal fontSize, std::function<void()> onPressed,
                       QWidget* parent)
    : QAbstractButton(parent), color_(std::move(color)), fontSize_(fontSize) {
  setText(text);
  setAccessibleName(text);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  // An empty function is not connected, since calling one would throw.
  if (onPressed) connect(this, &QAbstractButton::clicked, this, [onPressed = std::move(onPressed)] { onPressed(); });
}

void TextButton::setLeadingIcon(const QString& name) {
  icon_ = name;
  updateGeometry();
  update();
}

QSize TextButton::sizeHint() const {
  const QFontMetricsF metrics(dmSans(fontSize_, 500));
  const qreal icon = icon_.isEmpty() ? 0 : kIconSize + kIconGap;
  // The 24 extra pixels leave 12 on each side of the content.
  return QSize(qCeil(metrics.horizontalAdvance(text()) + icon) + 24, 40);
}

void TextButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppPalette& p = AppPalette::of(this);
  if (isEnabled() && (hovered_ || hasFocus())) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(p.ink, 0.06));
    painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
  }
  const QColor color = isEnabled() ? color_(p) : withAlpha(p.muted, 0.6);
  QRectF room(rect());
  if (!icon_.isEmpty()) {
    const qreal label = QFontMetricsF(dmSans(fontSize_, 500)).horizontalAdvance(text());
    // Icon, gap and label are centred as one group: width 120 and label 60 give left 18, so the
    // icon ends at 36, the text starts at 42 and 18 stays free on the right.
    const qreal left = (width() - label - kIconSize - kIconGap) / 2;
    drawIcon(painter, QRectF(left, (height() - kIconSize) / 2, kIconSize, kIconSize), icon_, color);
    room.setLeft(left + kIconSize + kIconGap);
    // setLeft keeps the right edge and so alters the width, which is why the width is set after
    // it.
    room.setWidth(label + 1);
  }
  painter.setFont(dmSans(fontSize_, 500));
  painter.setPen(color);
  painter.drawText(room, Qt::AlignCenter, text());
}

void TextButton::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void TextButton::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

}  // namespace vemba
#include "moc_text_button.cpp"
