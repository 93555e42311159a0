/*
 * Paints a cached glass surface and, when a callback is set, a tint over it for hover and press.
 * Mouse events only flip the two state flags and request a repaint; the tap fires on release and
 * the long press on a context menu event. Without callbacks the panel passes presses on to
 * QWidget.
 */
#include "core/widgets/glass_panel.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/glass.h"
#include "core/widgets/widget_paint.h"

namespace vemba {

GlassPanel::GlassPanel(QWidget* child, std::optional<QMargins> padding, qreal cornerRadius, std::function<void()> onTap,
                       std::function<void()> onLongPress, QWidget* parent)
    : QWidget(parent),
      child_(child),
      radius_(cornerRadius),
      onTap_(std::move(onTap)),
      onLongPress_(std::move(onLongPress)) {
  setAttribute(Qt::WA_TranslucentBackground);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(padding.value_or(QMargins()));
  box->setSpacing(0);
  if (child_) box->addWidget(child_);
  if (reacts()) setCursor(Qt::PointingHandCursor);
}

void GlassPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& p = AppPalette::of(this);
  drawCachedSurface(painter, QStringLiteral("glass|%1|%2|%3").arg(radius_).arg(p.glass.rgba()).arg(p.hairline.rgba()),
                    size(), [&](QPainter& d) { paintGlass(d, rect(), radius_, p); });
  // The tint is drawn outside the cached surface, so hover and press need no cache entries of
  // their own. Pressed wins over hovered: 8% against 4%.
  if (reacts() && (pressed_ || hovered_)) {
    QColor layer = p.primary;
    layer.setAlphaF(pressed_ ? 0.08 : 0.04);
    painter.setPen(Qt::NoPen);
    painter.setBrush(layer);
    painter.drawRoundedRect(QRectF(rect()), radius_, radius_);
  }
}

void GlassPanel::mousePressEvent(QMouseEvent* event) {
  if (!reacts() || event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressed_ = true;
  update();
}

void GlassPanel::mouseReleaseEvent(QMouseEvent* event) {
  // Only a left press accepted here sets pressed_, so other releases go to the base class.
  if (!pressed_) return QWidget::mouseReleaseEvent(event);
  pressed_ = false;
  update();
  // Letting go outside the panel cancels the tap. A panel with only a long press shows the pressed
  // tint but has nothing to call here.
  if (rect().contains(event->position().toPoint()) && onTap_) onTap_();
}

void GlassPanel::contextMenuEvent(QContextMenuEvent* event) {
  if (!onLongPress_) return QWidget::contextMenuEvent(event);
  onLongPress_();
}

void GlassPanel::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  if (reacts()) update();
  QWidget::enterEvent(event);
}

void GlassPanel::leaveEvent(QEvent* event) {
  hovered_ = false;
  if (reacts()) update();
  QWidget::leaveEvent(event);
}

}  // namespace vemba
#include "moc_glass_panel.cpp"
