#include "features/auth/presentation/widgets/text_button.h"

#include <QFontMetricsF>
#include <QPainter>

#include "core/widgets/widget_paint.h"

namespace vemba {

TextButton::TextButton(const QString& text, ColorRole color, qreal fontSize, std::function<void()> onPressed,
                       QWidget* parent)
    : QAbstractButton(parent), color_(std::move(color)), fontSize_(fontSize) {
  setText(text);
  setAccessibleName(text);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  if (onPressed) connect(this, &QAbstractButton::clicked, this, [onPressed = std::move(onPressed)] { onPressed(); });
}

QSize TextButton::sizeHint() const {
  const QFontMetricsF metrics(dmSans(fontSize_, 500));
  return QSize(qCeil(metrics.horizontalAdvance(text())) + 24, 40);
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
  painter.setFont(dmSans(fontSize_, 500));
  painter.setPen(isEnabled() ? color_(p) : withAlpha(p.muted, 0.6));
  painter.drawText(rect(), Qt::AlignCenter, text());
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
