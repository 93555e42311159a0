/*
 * Small painted widgets shared by the call views: badge, tag, composer-like button, card and
 * option chips. The badge and the tag do their drawing in static functions that take a painter and
 * a box. Their own paintEvent uses these, and so can a view that paints a whole row itself, which
 * keeps both looks the same. Those functions save and restore the painter, so the caller's pen,
 * brush and font survive. Colours are looked up from the palette at each paint and not stored.
 */
#include "features/calls/presentation/call_views.h"

#include <QFontMetricsF>
#include <cmath>
#include <QPainter>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/icons.h"
#include "core/design/shadow_painter.h"
#include "core/ui/accessibility.h"
#include "core/widgets/chip_pill.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/widget_paint.h"
#include "features/calls/domain/call_words.h"

namespace vemba {

CallBadge::CallBadge(const PhoneCall& call, int size, QWidget* parent) : QWidget(parent) {
  setFixedSize(size, size);
  setAttribute(Qt::WA_TranslucentBackground);
  setCall(call);
}

// The badge keeps only the live flag and the initial, not the call, so it has to be called again
// when the call changes. The accessible name is replaced along with the picture.
void CallBadge::setCall(const PhoneCall& call) {
  live_ = !call.finished();
  initial_ = callInitial(call);
  setAccessibleRole(this, QAccessible::Graphic, live_ ? QStringLiteral("Call in progress") : callTitle(call));
  update();
}

void CallBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paint(p, QRectF(rect()), live_, initial_, AppPalette::of(this));
}

// Everything scales with the box width: at 40 the icon is 18 wide, centred, and the initial is set
// at size 16. The initial is ignored while the call is live.
void CallBadge::paint(QPainter& p, const QRectF& box, bool live, const QString& initial, const AppPalette& palette) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(live ? palette.primary : palette.secondary);
  p.drawEllipse(box);
  const qreal side = box.width();
  if (live) {
    const qreal icon = side * 0.45;
    drawIcon(p, QRectF(box.center().x() - icon / 2, box.center().y() - icon / 2, icon, icon), QStringLiteral("phone_in_talk"),
             palette.onPrimary);
  } else {
    p.setPen(palette.onSecondary);
    p.setFont(dmSans(side * 0.4, 500));
    p.drawText(box, Qt::AlignCenter, initial);
  }
  p.restore();
}

CallTag::CallTag(QString label, bool active, bool failure, QWidget* parent)
    : QWidget(parent), label_(std::move(label)), active_(active), failure_(failure) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAccessibleRole(this, QAccessible::StaticText, label_);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Text width rounded up plus 8 on each side, so a label 41.3 wide gives 42 + 16 = 58. The font
// must stay the one set in paint, or labels no longer fit their tags.
QSizeF CallTag::measure(const QString& label) {
  const QFontMetricsF metrics(dmSans(11, 500));
  return QSizeF(std::ceil(metrics.horizontalAdvance(label)) + 16, std::ceil(metrics.height()) + 6);
}

// measure returns whole numbers, so the conversion to QSize loses nothing.
QSize CallTag::sizeHint() const { return measure(label_).toSize(); }

void CallTag::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paint(p, QRectF(rect()), label_, active_, failure_, AppPalette::of(this));
}

void CallTag::paint(QPainter& p, const QRectF& box, const QString& label, bool active, bool failure, const AppPalette& palette) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  QColor fill = palette.secondary;
  QColor ink = palette.muted;
  // Active is tested first, so a tag with both flags set is drawn as active.
  if (active) {
    fill = palette.primary;
    ink = palette.onPrimary;
  } else if (failure) {
    fill = withAlpha(palette.danger, 0.12);
    ink = palette.danger;
  }
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
  p.setPen(ink);
  p.setFont(dmSans(11, 500));
  p.drawText(box, Qt::AlignCenter, label);
  p.restore();
}

namespace {

const ShadowList& composerShadow() {
  static const ShadowList shadow{BoxShadow{QColor(0, 0, 0, 28), QPointF(0, 2), 8, 0}};
  return shadow;
}

}  // namespace

// The label is stored as the button's text, which paintEvent draws and elides itself, and also as
// the accessible name, so the full wording is there even when the painted one is cut.
CallComposer::CallComposer(std::function<void()> onTap, const QString& label, const QString& key, QWidget* parent)
    : QAbstractButton(parent), onTap_(std::move(onTap)) {
  if (!key.isEmpty()) setObjectName(key);
  setText(label);
  setAccessibleName(label);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setProperty("focusRingRadius", 30.0);
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(this, &QAbstractButton::clicked, this, [this] {
    // Calling an empty std::function would throw, so a composer without an action ignores the
    // click.
    if (onTap_) onTap_();
  });
}

// 60 for the pill and 8 below it for the shadow. The fixed vertical policy makes layouts keep this
// height.
QSize CallComposer::sizeHint() const { return QSize(360, 60 + 8); }

QSize CallComposer::minimumSizeHint() const { return QSize(160, 60 + 8); }

void CallComposer::paintEvent(QPaintEvent*) {
  const AppPalette& palette = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Room below for the shadow.
  const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -8.5);
  paintShadows(p, pill, pill.height() / 2, composerShadow());
  // At the hinted height of 68 the pill is 59 high, so its corner radius is 29.5, close to the
  // focus ring's 30.
  paintOutlinedBox(p, pill, pill.height() / 2, isDown() ? palette.sunken : palette.card, palette.hairline);
  const qreal mid = pill.center().y();
  drawIcon(p, QRectF(pill.left() + 18, mid - 11, 22, 22), QStringLiteral("attach_file"), palette.muted);
  // The circle is 48 across and sits 6 from the pill's right end; insetting it by 13 below leaves
  // a 22 icon, the size of the attach mark.
  const QRectF mic(pill.right() - 6 - 48, mid - 24, 48, 48);
  p.setPen(Qt::NoPen);
  p.setBrush(palette.primary);
  p.drawEllipse(mic);
  drawIcon(p, mic.adjusted(13, 13, -13, -13), QStringLiteral("mic"), palette.onPrimary);
  // Runs from after the attach mark to 10 before the microphone. At 360 wide that is 50.5 to
  // 295.5, so 245 for the text; at the minimum width of 160 it is 45.
  const QRectF label(pill.left() + 50, pill.top(), mic.left() - 10 - (pill.left() + 50), pill.height());
  const QFont font = dmSans(15);
  p.setFont(font);
  p.setPen(palette.muted);
  p.drawText(label, Qt::AlignVCenter | Qt::AlignLeft, QFontMetricsF(font).elidedText(text(), Qt::ElideRight, label.width()));
}

// Takes over the child, which must not be null: it becomes part of the card's layout and is
// deleted with the card.
CallCard::CallCard(QWidget* child, const QString& key, QWidget* parent) : QWidget(parent) {
  if (!key.isEmpty()) setObjectName(key);
  setAttribute(Qt::WA_TranslucentBackground);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(16, 16, 16, 16);
  box->setSpacing(0);
  child->setParent(this);
  box->addWidget(child);
}

void CallCard::paintEvent(QPaintEvent*) {
  const AppPalette& palette = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  paintOutlinedBox(p, QRectF(rect()), 22, palette.card, palette.hairline);
}

CallQuestionOptions::CallQuestionOptions(const QStringList& options, std::function<void(const QString&)> onPick,
                                         QWidget* parent)
    : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  auto* flow = new FlowLayout(this, 8, 8);
  flow->setContentsMargins(0, 0, 0, 0);
  // One shared callback serves all the chips, and each chip's lambda holds its own copy of the
  // option text, so neither depends on this constructor's arguments living on.
  auto pick = std::make_shared<std::function<void(const QString&)>>(std::move(onPick));
  for (int i = 0; i < options.size(); ++i) {
    const QString option = options.at(i);
    auto* chip = new ChipPill(option, false, [pick, option] { if (*pick) (*pick)(option); }, nullptr, 13, this);
    // Named by position, so two options with the same text still have different names.
    chip->setObjectName(QStringLiteral("call-option-") + QString::number(i));
    chip->setAccessibleName(option);
    flow->addWidget(chip);
  }
}

}  // namespace vemba
#include "moc_call_views.cpp"
