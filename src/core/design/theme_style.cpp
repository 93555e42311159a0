#include "core/design/theme_style.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QPlainTextEdit>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTextEdit>

#include "core/design/app_palette.h"

namespace vemba {

namespace {

bool isSwitch(const QWidget* widget) { return widget && widget->property("switch").toBool(); }

void drawSwitch(QPainter* p, const QRectF& box, bool on, bool enabled, const AppPalette& palette) {
  const QRectF track = box.adjusted(0.5, 0.5, -0.5, -0.5);
  const qreal r = track.height() / 2;
  p->setPen(QPen(palette.hairline, 1));
  p->setBrush(on ? palette.primary : palette.secondary);
  p->drawRoundedRect(track, r, r);
  const qreal thumb = on ? track.height() - 6 : track.height() - 10;
  const qreal cx = on ? track.right() - r : track.left() + r;
  p->setPen(Qt::NoPen);
  p->setBrush(on ? palette.onPrimary : palette.muted);
  p->drawEllipse(QPointF(cx, track.center().y()), thumb / 2, thumb / 2);
  if (!enabled) {
    p->setBrush(withAlpha(palette.background, 0.45));
    p->drawRoundedRect(track, r, r);
  }
}

void drawCheck(QPainter* p, const QRectF& box, Qt::CheckState state, bool enabled, const AppPalette& palette) {
  const qreal side = std::min(box.width(), box.height()) - 2;
  const QRectF r(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
  if (state == Qt::Unchecked) {
    p->setPen(QPen(enabled ? palette.muted : palette.hairline, 1.6));
    p->setBrush(Qt::NoBrush);
    p->drawRoundedRect(r.adjusted(0.8, 0.8, -0.8, -0.8), 5, 5);
    return;
  }
  p->setPen(Qt::NoPen);
  p->setBrush(enabled ? palette.primary : withAlpha(palette.primary, 0.45));
  p->drawRoundedRect(r, 5, 5);
  QPen pen(palette.onPrimary, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p->setPen(pen);
  if (state == Qt::PartiallyChecked) {
    p->drawLine(QPointF(r.left() + side * 0.28, r.center().y()), QPointF(r.right() - side * 0.28, r.center().y()));
    return;
  }
  QPainterPath mark;
  mark.moveTo(r.left() + side * 0.26, r.top() + side * 0.52);
  mark.lineTo(r.left() + side * 0.43, r.top() + side * 0.69);
  mark.lineTo(r.left() + side * 0.75, r.top() + side * 0.34);
  p->setBrush(Qt::NoBrush);
  p->drawPath(mark);
}

// Paints a text field's rounded fill and outline before the field paints its text: 1 px in the line colour,
// 1.4 px in the focus colour while focused, the danger colour with the property error = true, the hairline
// when disabled. Fields that style themselves (a style sheet of their own, no frame) are left alone.
class FieldOutline : public QObject {
public:
  static FieldOutline& instance() {
    static FieldOutline outline;
    return outline;
  }

  static bool paints(const QWidget* widget) {
    if (!widget->styleSheet().isEmpty()) return false;
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) return edit->hasFrame();
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) return combo->hasFrame();
    if (const auto* area = qobject_cast<const QFrame*>(widget))
      return (qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget)) &&
             area->frameShape() != QFrame::NoFrame;
    return false;
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      auto* widget = static_cast<QWidget*>(watched);
      if (paints(widget)) paint(widget);
    } else if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
      static_cast<QWidget*>(watched)->update();
    }
    return false;
  }

private:
  static void paint(QWidget* widget) {
    const AppPalette& p = AppPalette::of(widget);
    const bool focused = widget->hasFocus();
    const bool error = widget->property("error").toBool();
    QColor line = p.line;
    if (!widget->isEnabled())
      line = p.hairline;
    else if (error)
      line = p.danger;
    else if (focused)
      line = p.focusRing;
    const qreal width = focused && widget->isEnabled() ? 1.4 : 1.0;
    const bool multiLine = !qobject_cast<QLineEdit*>(widget) && !qobject_cast<QComboBox*>(widget);
    const qreal dpr = widget->devicePixelRatioF();
    // Fields of one size look alike: the outline is drawn once per look (a blend frame gives every field the
    // same new colours) and copied to the others.
    const QString key = QStringLiteral("vemba-field:%1x%2:%3:%4:%5:%6:%7")
                            .arg(widget->width())
                            .arg(widget->height())
                            .arg(dpr)
                            .arg(line.rgba())
                            .arg(p.card.rgba())
                            .arg(width)
                            .arg(multiLine);
    QPixmap outline;
    if (!QPixmapCache::find(key, &outline)) {
      outline = QPixmap((QSizeF(widget->size()) * dpr).toSize());
      outline.setDevicePixelRatio(dpr);
      outline.fill(Qt::transparent);
      const QRectF box = QRectF(widget->rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
      const qreal radius = std::min(multiLine ? 20.0 : 24.0, box.height() / 2);
      QPainter shape(&outline);
      shape.setRenderHint(QPainter::Antialiasing);
      shape.setPen(QPen(line, width));
      shape.setBrush(p.card);
      shape.drawRoundedRect(box, radius, radius);
      shape.end();
      QPixmapCache::insert(key, outline);
    }
    QPainter painter(widget);
    painter.drawPixmap(0, 0, outline);
  }
};

}  // namespace

ThemeStyle::ThemeStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void ThemeStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const {
  if (element == PE_IndicatorCheckBox && option) {
    const AppPalette& palette = AppPalette::of(widget);
    const bool enabled = option->state & State_Enabled;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (isSwitch(widget)) {
      drawSwitch(painter, option->rect, option->state & State_On, enabled, palette);
    } else {
      const Qt::CheckState state = option->state & State_NoChange ? Qt::PartiallyChecked
                                   : option->state & State_On     ? Qt::Checked
                                                                  : Qt::Unchecked;
      drawCheck(painter, option->rect, state, enabled, palette);
    }
    painter->restore();
    return;
  }
  if (element == PE_FrameFocusRect) return;  // focus shows through the field borders instead
  QProxyStyle::drawPrimitive(element, option, painter, widget);
}

int ThemeStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
  switch (metric) {
    case PM_IndicatorWidth: return isSwitch(widget) ? 40 : 20;
    case PM_IndicatorHeight: return isSwitch(widget) ? 24 : 20;
    case PM_CheckBoxLabelSpacing: return 10;
    default: return QProxyStyle::pixelMetric(metric, option, widget);
  }
}

int ThemeStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                          QStyleHintReturn* returnData) const {
  if (hint == SH_Menu_Mask || hint == SH_ComboBox_Popup) return 0;
  return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void ThemeStyle::polish(QWidget* widget) {
  QProxyStyle::polish(widget);
  if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QComboBox*>(widget) || qobject_cast<QTextEdit*>(widget) ||
      qobject_cast<QPlainTextEdit*>(widget))
    widget->installEventFilter(&FieldOutline::instance());
  if (qobject_cast<QMenu*>(widget)) {
    widget->setAttribute(Qt::WA_TranslucentBackground);
    widget->setWindowFlag(Qt::FramelessWindowHint);
    widget->setWindowFlag(Qt::NoDropShadowWindowHint);
  }
}

void installThemeStyle(QApplication& app) {
  // app.style() answers the style-sheet wrapper once a sheet is set, so remember the install instead.
  static QApplication* installedOn = nullptr;
  if (installedOn == &app) return;
  installedOn = &app;
  app.setStyle(new ThemeStyle());
}

}  // namespace vemba
