/*
 * Draws a checkable button as a track and a knob: the checked state gives the colours, and slide_
 * gives the knob's place while it animates. A click goes through nextCheckState(), which starts
 * the slide. setOn() changes the state from code with signals blocked, and puts the controller
 * straight at the matching end.
 */
#include "core/widgets/toggle_switch.h"

#include <QPainter>

#include "core/design/app_palette.h"
#include "core/ui/animation_controller.h"
#include "core/widgets/widget_paint.h"

namespace vemba {

ToggleSwitch::ToggleSwitch(QWidget* parent)
    : QAbstractButton(parent), slide_(new AnimationController(Duration(150), this)) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setFixedSize(sizeHint());
  connect(slide_, &AnimationController::valueChanged, this, [this] { update(); });
}

void ToggleSwitch::setOn(bool on) {
  if (on == isChecked()) return;
  const QSignalBlocker quiet(this);
  setChecked(on);
  slide_->setValue(on ? 1 : 0);
  update();
}

void ToggleSwitch::nextCheckState() {
  // Flips the state first; the direction below is chosen from the new one.
  QAbstractButton::nextCheckState();
  if (isChecked())
    slide_->forward();
  else
    slide_->reverse();
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppPalette& p = AppPalette::of(this);
  const qreal t = slide_->isAnimating() ? slide_->value() : (isChecked() ? 1.0 : 0.0);
  QColor track = isChecked() ? p.primary : p.sunken;
  if (!isEnabled()) track = withAlpha(track, 0.45);
  const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
  painter.setPen(isChecked() ? Qt::NoPen : QPen(p.hairline, 1));
  painter.setBrush(track);
  painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
  const qreal knob = box.height() - 6;
  // At the fixed 44 by 26 the box is 42 by 24 and the knob 18, so x runs from 4 (off) to 22 (on).
  const qreal x = box.left() + 3 + t * (box.width() - knob - 6);
  painter.setPen(Qt::NoPen);
  painter.setBrush(isChecked() ? p.onPrimary : p.muted);
  painter.drawEllipse(QRectF(x, box.top() + 3, knob, knob));
  // Keyboard focus shows as the shared ring (FocusRing), not on a click.
}

}  // namespace vemba
#include "moc_toggle_switch.cpp"
