/*
 * Draws a dot in a widget of fixed size, choosing the fill at each paint from the active flag, the
 * optional colour role and the current palette, so a change of flag needs only a repaint.
 */
#include "core/widgets/status_dot.h"

#include <QPainter>

#include <cmath>

#include "core/design/app_palette.h"

namespace vemba {

StatusDot::StatusDot(bool active, qreal size, std::optional<ColorRole> color, QWidget* parent)
    : QWidget(parent), active_(active), size_(size), color_(std::move(color)) {
  setFixedSize(sizeHint());
  setAttribute(Qt::WA_TranslucentBackground);
}

void StatusDot::setActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  update();
}

QColor StatusDot::fillColor() const {
  const auto& p = AppPalette::of(this);
  // The unlit state wins over a given role: a custom colour shows only while active.
  if (!active_) return ColorFade::fade(p.muted, 0.35);
  return color_ ? (*color_)(p) : p.ink;
}

QSize StatusDot::sizeHint() const { return QSize(int(std::ceil(size_)), int(std::ceil(size_))); }

void StatusDot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fillColor());
  painter.drawEllipse(QRectF((width() - size_) / 2, (height() - size_) / 2, size_, size_));
}

}  // namespace vemba
#include "moc_status_dot.cpp"
