/*
 * Draws the composer's round button and passes taps on. Its owner changes the look through set()
 * and the callback through setOnTap(); set() leaves the callback alone. The button keeps its own
 * enabled flag rather than using Qt's, so clicks still arrive while that flag is off and are
 * dropped in the click handler.
 */
#include "features/dictation/presentation/widgets/composer_action_button.h"

#include <QPainter>

#include "core/design/app_palette.h"
#include "core/design/icons.h"
#include "core/design/shadow_painter.h"

namespace vemba {

ComposerActionButton::ComposerActionButton(ComposerAction action, std::function<void()> onTap, bool enabled, bool busy,
                                           QWidget* parent)
    : QAbstractButton(parent), action_(action), onTap_(std::move(onTap)), enabled_(enabled), busy_(busy) {
  setFixedSize(sizeHint());
  setCursor(Qt::PointingHandCursor);
  connect(this, &QAbstractButton::clicked, this, [this] {
    // A copy: the tap may rebuild the button and replace its callback while it runs.
    if (!enabled_ || !onTap_) return;
    std::function<void()> tap = onTap_;
    tap();
  });
  set(action, enabled, busy);
}

void ComposerActionButton::set(ComposerAction action, bool enabled, bool busy) {
  action_ = action;
  enabled_ = enabled;
  busy_ = busy;
  // A desktop user clicks rather than holds.
  const QString label =
      action == ComposerAction::mic ? QStringLiteral("Click to talk to Vemba") : QStringLiteral("Send");
  setToolTip(label);
  setAccessibleName(label);
  setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
  update();
}

void ComposerActionButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppPalette& p = AppPalette::of(this);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  if (enabled_) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(p.ink);
  } else {
    painter.setPen(QPen(p.hairline, 1));
    painter.setBrush(p.sunken);
  }
  painter.drawRoundedRect(box, 18, 18);
  const QColor glyph = enabled_ ? p.onPrimary : withAlpha(p.muted, 0.55);
  QRectF centre(0, 0, 22, 22);
  centre.moveCenter(box.center());
  // Being busy only swaps the icon for a ring; the click handler checks enabled_, not busy_.
  if (busy_) {
    painter.setPen(QPen(glyph, 2, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    // Qt counts arcs in sixteenths of a degree, counter-clockwise when positive: this starts at 12
    // o'clock (1440) and runs 270 degrees clockwise (-4320), ending at 9 o'clock.
    painter.drawArc(centre.adjusted(1, 1, -1, -1), 90 * 16, -270 * 16);
    return;
  }
  if (action_ == ComposerAction::mic) {
    // When disabled the mic gets an alpha of 0.45, a little fainter than the 0.55 used for the
    // ring and the arrow.
    QColor mic = enabled_ ? p.onPrimary : p.muted;
    if (!enabled_) mic.setAlphaF(0.45);
    drawIcon(painter, centre.adjusted(1, 1, -1, -1), QStringLiteral("mic_none"), mic);
  } else {
    drawIcon(painter, centre.adjusted(-1, -1, 1, 1), QStringLiteral("arrow_upward"), glyph);
  }
}

}  // namespace vemba
#include "moc_composer_action_button.cpp"
