/*
 * Gives a list row its input handling and its hover and press tint. Mouse and keyboard meet in two
 * calls: tap for a left click or Return, Enter and Space, and openMenu for a context menu request
 * or Shift+F10. The event handlers keep hovered_ and pressed_ and ask for a repaint, and a
 * subclass draws the result by calling paintStateLayer from its own painting.
 */
#include "features/conversations/presentation/widgets/pressable_row.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "core/design/app_palette.h"
#include "core/ui/accessibility.h"

namespace vemba {

PressableRow::PressableRow(QWidget* parent) : QWidget(parent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setAttribute(Qt::WA_Hover);
  // The keyboard's focus shows as the shared ring around the row (FocusRing), not on a click.
  setAccessibleRole(this, QAccessible::ListItem);
}

void PressableRow::tap() {
  if (onTap_) onTap_();
}

void PressableRow::openMenu(QPoint globalPos) {
  if (onMenu_) onMenu_(globalPos);
}

void PressableRow::paintStateLayer(QPainter& painter, const QRectF& rect, qreal radius) const {
  const AppPalette& p = AppPalette::of(this);
  if (pressed_ || hovered_) {
    QColor layer = p.primary;
    // A press outranks hover, so a pressed row under the pointer gets 0.08 and not the sum of
    // both.
    layer.setAlphaF(pressed_ ? 0.08 : 0.04);
    painter.setPen(Qt::NoPen);
    painter.setBrush(layer);
    painter.drawRoundedRect(rect, radius, radius);
  }
}

void PressableRow::mousePressEvent(QMouseEvent* event) {
  // Other buttons go to QWidget, which ignores the press so that the parent can have it; a left
  // press stays accepted, which brings its release back here.
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressed_ = true;
  update();
}

void PressableRow::mouseReleaseEvent(QMouseEvent* event) {
  if (!pressed_ || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  pressed_ = false;
  update();
  // A release outside the row ends the press without a tap.
  if (rect().contains(event->position().toPoint())) tap();
}

void PressableRow::contextMenuEvent(QContextMenuEvent* event) {
  // Without a menu handler the base class ignores the event, leaving it to the parent.
  if (!onMenu_) return QWidget::contextMenuEvent(event);
  event->accept();
  // From the keyboard the menu opens at the row's top-left area rather than where the pointer is.
  const QPoint at =
      event->reason() == QContextMenuEvent::Mouse ? event->globalPos() : mapToGlobal(QPoint(24, height() / 2));
  openMenu(at);
}

void PressableRow::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      event->accept();
      tap();
      return;
    case Qt::Key_F10:
      if (event->modifiers() & Qt::ShiftModifier) {
        event->accept();
        // The same point as for a menu key: in a row 64 high it is (24, 32), mapped to the screen.
        openMenu(mapToGlobal(QPoint(24, height() / 2)));
        return;
      }
      QWidget::keyPressEvent(event);
      return;
    default: QWidget::keyPressEvent(event);
  }
}

void PressableRow::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QWidget::enterEvent(event);
}

void PressableRow::leaveEvent(QEvent* event) {
  hovered_ = false;
  // Leaving drops the press as well, so a release that comes afterwards no longer taps.
  pressed_ = false;
  update();
  QWidget::leaveEvent(event);
}

void PressableRow::focusInEvent(QFocusEvent* event) {
  update();
  QWidget::focusInEvent(event);
}

void PressableRow::focusOutEvent(QFocusEvent* event) {
  update();
  QWidget::focusOutEvent(event);
}

}  // namespace vemba
#include "moc_pressable_row.cpp"
