/*
 * Draws and wires small controls by hand: a tile, a pill, icon and text buttons, a badge and a
 * title. The paint handlers look up the AppPalette on each paint and keep no colour between
 * paints, so a repaint is enough to pick up a changed palette. The QAbstractButton subclasses run
 * their callback from the `clicked` signal, while SettingsTile is a plain QWidget and handles
 * mouse, keys and hover itself. Callbacks may be empty and are tested before they are called.
 */
#include "features/settings/presentation/widgets/settings_parts.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

#include "core/design/app_palette.h"
#include "core/design/icons.h"
#include "core/ui/accessibility.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/widget_paint.h"

namespace vemba {

// The tile becomes the Qt parent of `child` and so deletes it; `child` must not be null, as it is
// used at once. With an empty `onTap` the tile stays a passive container, with no focus policy,
// hand cursor or button role.
SettingsTile::SettingsTile(QWidget* child, QMargins padding, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), child_(child), onTap_(std::move(onTap)) {
  setObjectName(QStringLiteral("settings-tile"));
  setAttribute(Qt::WA_TranslucentBackground);
  setProperty("focusRingRadius", 16);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(padding);
  child->setParent(this);
  box->addWidget(child);
  if (onTap_) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleRole(this, QAccessible::Button);
  }
}

void SettingsTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppPalette& palette = AppPalette::of(this);
  // The 0.6 multiplies the card colour's own alpha, so an opaque card ends at 0.6 and one already
  // at 0.5 ends at 0.3.
  paintOutlinedBox(p, QRectF(rect()), 16, withAlpha(palette.card, palette.card.alphaF() * 0.6), palette.hairline);
  if (onTap_ && hovered_ && isEnabled()) {
    // The hover wash is inset by 1 px and its radius is 16 - 1 = 15, which keeps it inside the
    // border and concentric with it.
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(palette.ink, 0.04));
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 15, 15);
  }
}

// The tap fires on release, and only inside the tile, so dragging off before letting go cancels
// it.
void SettingsTile::mouseReleaseEvent(QMouseEvent* event) {
  if (onTap_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onTap_();
}

void SettingsTile::keyPressEvent(QKeyEvent* event) {
  const bool press = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
  // A key held with a modifier, or any other key, goes on to QWidget, which leaves it unaccepted
  // so that a parent can handle it.
  if (onTap_ && press && event->modifiers() == Qt::NoModifier) {
    onTap_();
    return;
  }
  QWidget::keyPressEvent(event);
}

void SettingsTile::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void SettingsTile::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

namespace {

PillOptions addPillOptions() {
  PillOptions o;
  o.icon = QStringLiteral("add");
  o.expand = false;
  o.height = 44;
  o.fontSize = 14.5;
  o.padding = QMargins(18, 0, 22, 0);
  return o;
}

}  // namespace

// The fixed size policy keeps a layout from stretching the pill beyond its size hint.
AddPill::AddPill(const QString& label, std::function<void()> onPressed, QWidget* parent)
    : InkPill(label, std::move(onPressed), addPillOptions(), parent) {
  setAccessibleName(label);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

DeleteButton::DeleteButton(std::function<void()> onPressed, const QString& tooltip, QWidget* parent)
    : QAbstractButton(parent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setToolTip(tooltip);
  // The button draws only an icon, so the tooltip text is also what assistive technology is given.
  setAccessibleRole(this, QAccessible::Button, tooltip);
  setProperty("focusRingRadius", 999);
  setFixedSize(sizeHint());
  // The lambda owns the callback for as long as the connection lives; calling an empty
  // std::function would throw, hence the test.
  connect(this, &QAbstractButton::clicked, this, [onPressed = std::move(onPressed)] {
    if (onPressed) onPressed();
  });
}

void DeleteButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppPalette& palette = AppPalette::of(this);
  if (underMouse() && isEnabled()) {
    p.setPen(Qt::NoPen);
    p.setBrush(palette.sunken);
    p.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
  }
  // The 20 px icon is centred by fixed offsets, 8 + 20 + 8 = 36, so they must change together with
  // `sizeHint`.
  drawIcon(p, QRectF(8, 8, 20, 20), QStringLiteral("delete_outlined"),
           isEnabled() ? palette.muted : withAlpha(palette.muted, 0.4));
}

DecisionBadge::DecisionBadge(RuleDecision decision, QWidget* parent) : QWidget(parent), decision_(decision) {
  setFixedSize(sizeHint());
  setAttribute(Qt::WA_TranslucentBackground);
  setAccessibleRole(this, QAccessible::StaticText, RuleDecisions::label(decision));
}

// The accessible name is updated along with the painted text; otherwise a screen reader would go
// on announcing the former decision.
void DecisionBadge::setDecision(RuleDecision decision) {
  decision_ = decision;
  setAccessibleName(RuleDecisions::label(decision));
  update();
}

void DecisionBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppPalette& palette = AppPalette::of(this);
  // Whatever is neither allow nor never takes the clay tone.
  const QColor tone = decision_ == RuleDecision::allow   ? palette.success
                      : decision_ == RuleDecision::never ? palette.danger
                                                         : palette.clay;
  p.setPen(Qt::NoPen);
  p.setBrush(withAlpha(tone, 0.14));
  p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
  // The badge has a fixed size and the text is not elided, so a label must fit 58 px at this font.
  p.setFont(dmSans(10, 600, 1.2));
  p.setPen(palette.ink);
  p.drawText(rect(), Qt::AlignCenter, RuleDecisions::label(decision_).toUpper());
}

FormTitle::FormTitle(const QString& text, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("form-title"));
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  // Only the font is taken from the title style; the colour is passed as a palette role, not as a
  // fixed QColor.
  auto* title = new PaletteText(text, {pageTitleStyle(this, 22).font(), role(&AppPalette::ink), 1.15, 0}, this);
  title->setAccessibleName(text);
  box->addWidget(title);
}

IconTextButton::IconTextButton(const QString& icon, const QString& text, ColorRole color,
                               std::function<void()> onPressed, QWidget* parent)
    : QAbstractButton(parent), icon_(icon), color_(std::move(color)) {
  setText(text);
  setAccessibleName(text);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setProperty("focusRingRadius", 999);
  connect(this, &QAbstractButton::clicked, this, [onPressed = std::move(onPressed)] {
    if (onPressed) onPressed();
  });
}

// The width is the text plus 52 px: 14 left, 18 icon, 6 gap, 14 right. A text 60.3 px wide is
// rounded up to 61 and gives 113. The font here must match the one in `paintEvent`, or the label
// could be cut off.
QSize IconTextButton::sizeHint() const {
  const QFontMetricsF metrics(dmSans(14, 500));
  return QSize(int(std::ceil(metrics.horizontalAdvance(text()))) + 14 + 18 + 6 + 14, 40);
}

void IconTextButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppPalette& palette = AppPalette::of(this);
  const QColor ink = isEnabled() ? color_(palette) : withAlpha(palette.muted, 0.6);
  if (isEnabled() && underMouse()) {
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(palette.ink, 0.06));
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
  }
  drawIcon(p, QRectF(14, (height() - 18) / 2.0, 18, 18), icon_, ink);
  p.setFont(dmSans(14, 500));
  p.setPen(ink);
  // The text starts at 14 + 18 + 6 = 38, the same sum that is subtracted from the width.
  p.drawText(QRect(14 + 18 + 6, 0, width() - 38, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

}  // namespace vemba
#include "moc_settings_parts.cpp"
