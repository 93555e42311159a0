/*
 * Draws a fixed 40 by 40 round button by hand on top of QAbstractButton, which supplies the click
 * handling. The setters store a flag and schedule a repaint, and paintEvent works out both colours
 * afresh from the flags, the hover and the enabled state.
 */
#include "core/widgets/icon_tap.h"

#include <QPainter>

#include "core/design/app_palette.h"
#include "core/design/icons.h"
#include "core/ui/accessibility.h"

namespace vemba {

IconTap::IconTap(const QString& icon, const QString& tooltip, std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent), icon_(icon) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setToolTip(tooltip);
  setAccessibleRole(this, QAccessible::Button, tooltip);
  setProperty("focusRingRadius", 999);
  setFixedSize(40, 40);
  connect(this, &QAbstractButton::clicked, this, [onTap] {
    // An empty std::function throws when called, so a button built without an action ignores its
    // clicks.
    if (onTap) onTap();
  });
}

void IconTap::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  update();
}

void IconTap::setAccent(bool accent) {
  if (accent == accent_) return;
  accent_ = accent;
  update();
}

void IconTap::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppPalette& p = AppPalette::of(this);
  painter.setPen(Qt::NoPen);
  painter.setBrush(underMouse() || selected_ ? p.sunken : p.card);
  painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
  // Disabled wins over accent. The offset of 10 centres the icon, (40 - 20) / 2, and must change
  // with the fixed size.
  drawIcon(painter, QRectF(10, 10, 20, 20), icon_, !isEnabled() ? p.muted : accent_ ? p.primary : p.ink);
}

}  // namespace vemba
#include "moc_icon_tap.cpp"
