/*
 * Keeps a sibling widget behind a target and paints the target's palette shadows into the margin
 * around it. The constructor works out that margin once, installs itself as the target's event
 * filter and calls follow(). After that the target's events lead back to follow(), which brings
 * parent, geometry, stacking and visibility into line together. Painting takes the margin off
 * again to find the target's box.
 */
#include "core/widgets/shadow_halo.h"

#include <QEvent>
#include <QPainter>

#include "core/design/app_palette.h"
#include "core/design/shadow_painter.h"
#include "core/widgets/widget_paint.h"

namespace vemba {

ShadowHalo* ShadowHalo::attach(QWidget* target, qreal cornerRadius, ShadowList AppPalette::*shadows) {
  return new ShadowHalo(target, cornerRadius, shadows);
}

ShadowHalo::ShadowHalo(QWidget* target, qreal cornerRadius, ShadowList AppPalette::*shadows)
    : QWidget(target->parentWidget()), target_(target), radius_(cornerRadius), shadows_(shadows) {
  setObjectName(QStringLiteral("shadow-halo"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_TranslucentBackground);
  setFocusPolicy(Qt::NoFocus);
  const QMargins light = shadowMargins(AppPalette::light().*shadows);
  const QMargins dark = shadowMargins(AppPalette::dark().*shadows);
  // The larger reach of the two themes on each side, so a theme switch needs no new geometry: 12
  // below in light and 20 in dark gives 20.
  reach_ = QMargins(qMax(light.left(), dark.left()), qMax(light.top(), dark.top()), qMax(light.right(), dark.right()),
                    qMax(light.bottom(), dark.bottom()));
  target->installEventFilter(this);
  connect(target, &QObject::destroyed, this, &QObject::deleteLater);
  follow();
}

void ShadowHalo::follow() {
  if (!target_) return;
  // Changing the parent hides a widget, which is why the visibility is set after this and not
  // before.
  if (parentWidget() != target_->parentWidget()) setParent(target_->parentWidget());
  if (!parentWidget()) {
    hide();
    return;
  }
  setGeometry(target_->geometry().marginsAdded(reach_));
  stackUnder(target_);
  setVisible(!target_->isHidden());
}

bool ShadowHalo::eventFilter(QObject* watched, QEvent* event) {
  if (watched == target_) {
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::ParentChange:
      case QEvent::ZOrderChange: follow(); break;
      default: break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void ShadowHalo::paintEvent(QPaintEvent*) {
  if (!target_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).marginsRemoved(reach_.toMarginsF());
  paintShadows(painter, box, radius_, AppPalette::of(this).*shadows_);
}

}  // namespace vemba
#include "moc_shadow_halo.cpp"
