/*
 * Paints a pill-shaped push button with an optional leading widget or icon before its label.
 * computeLayout settles the font, the label text and the left edge of the content; paintEvent
 * draws from that result and resizeEvent places the leading widget by it, so the two line up.
 * Whether the button is enabled follows from its callback, which setOnPressed can replace at any
 * time.
 */
#include "core/widgets/pill_button.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "core/design/icons.h"
#include "core/widgets/widget_paint.h"

namespace vemba {
namespace {
constexpr qreal kPillIconSize = 18;
// Used after a leading widget as well as after an icon.
constexpr qreal kPillIconGap = 8;
}  // namespace

PillButton::PillButton(const QString& label, std::function<void()> onPressed, PillOptions options, QWidget* parent)
    : QAbstractButton(parent), options_(std::move(options)) {
  setText(label);
  setAccessibleName(label);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(options_.expand ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
  if (options_.leading) {
    // The button owns the leading widget from here on. Clicks pass through it, so pressing on it
    // still presses the button.
    options_.leading->setParent(this);
    options_.leading->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  // Connected once and reading onPressed_ at click time, so a callback set later needs no new
  // connection.
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (onPressed_) onPressed_();
  });
  setOnPressed(std::move(onPressed));
}

void PillButton::setOnPressed(std::function<void()> onPressed) {
  onPressed_ = std::move(onPressed);
  // An empty function disables the button, so passing one is the way to switch it off.
  setEnabled(bool(onPressed_));
  update();
}

// The room taken before the label, gap included. A leading widget wins over an icon, as it does in
// paintEvent; an icon takes 18 + 8 = 26.
qreal PillButton::iconWidth() const {
  if (options_.leading) return options_.leading->sizeHint().width() + kPillIconGap;
  if (!options_.icon.isEmpty()) return kPillIconSize + kPillIconGap;
  return 0;
}

qreal PillButton::contentWidth(const QFont& font) const {
  return iconWidth() + QFontMetricsF(font).horizontalAdvance(text());
}

QSize PillButton::sizeHint() const {
  const QFont font = dmSans(options_.fontSize, 500);
  // With an icon, a label of 60.2 and a padding of 20 on both sides, this is 87 + 40 = 127.
  const int w = int(std::ceil(contentWidth(font))) + options_.padding.left() + options_.padding.right();
  return QSize(w, int(std::ceil(options_.height)));
}

QSize PillButton::minimumSizeHint() const {
  // An expanding button may be squeezed below its label, which computeLayout then scales or
  // elides.
  return QSize(options_.expand ? 0 : sizeHint().width(), int(std::ceil(options_.height)));
}

// Fits the label into the room left by padding and icon, then centres icon and label as one group.
// With fit set, a font size of 16 and a label of 120 in a room of 90, the size becomes 16 * 90 /
// 120 = 12.
PillButton::Layout PillButton::computeLayout() const {
  Layout l{dmSans(options_.fontSize, 500), text(), 0, 0};
  const QRectF inner = QRectF(rect()).marginsRemoved(options_.padding);
  l.labelWidth = QFontMetricsF(l.font).horizontalAdvance(l.label);
  const qreal room = inner.width() - iconWidth();
  if (l.labelWidth > room) {
    if (options_.fit && l.labelWidth > 0) {
      // Scale the whole label down rather than cutting it.
      l.font = dmSans(qMax<qreal>(1, options_.fontSize * room / l.labelWidth), 500);
    } else {
      l.label = QFontMetricsF(l.font).elidedText(l.label, Qt::ElideRight, qMax<qreal>(0, room));
    }
    // The label or its font has changed, so the old width would put the group off centre.
    l.labelWidth = QFontMetricsF(l.font).horizontalAdvance(l.label);
  }
  // With an inner width of 200, 26 for the icon and 74 for the label, the content starts 50 in.
  // Content that is too wide starts at the left padding instead of before it.
  l.x = inner.left() + qMax<qreal>(0, (inner.width() - iconWidth() - l.labelWidth) / 2);
  return l;
}

void PillButton::resizeEvent(QResizeEvent* event) {
  QAbstractButton::resizeEvent(event);
  if (options_.leading) {
    const QSize s = options_.leading->sizeHint();
    const qreal cy = rect().center().y() + 0.5;
    options_.leading->setGeometry(int(std::round(computeLayout().x)), int(std::round(cy - s.height() / 2.0)), s.width(),
                                  s.height());
  }
}

void PillButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void PillButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void PillButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Colors c = colors();
  // Half a pixel in on all sides, so the one-pixel border lies on whole pixels and is not clipped
  // at the widget's edge.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const qreal radius = box.height() / 2;
  painter.setPen(c.border.alpha() ? QPen(c.border, 1) : QPen(Qt::NoPen));
  painter.setBrush(c.fill);
  painter.drawRoundedRect(box, radius, radius);
  // A disabled button shows no such layer; when pressed and hovered at once, the stronger pressed
  // tint is used.
  if (isEnabled() && (hovered_ || isDown())) {
    // The pressed and hovered state layer, in the content colour as the toolkit's buttons do.
    painter.setPen(Qt::NoPen);
    painter.setBrush(ColorFade::fade(c.content, isDown() ? 0.12 : 0.06));
    painter.drawRoundedRect(box, radius, radius);
  }

  const Layout l = computeLayout();
  const QFont& font = l.font;
  const QString& label = l.label;
  qreal x = l.x;
  const qreal cy = rect().center().y() + 0.5;
  if (options_.leading) {
    // The leading widget paints itself, so just its room is skipped here.
    x += options_.leading->sizeHint().width() + kPillIconGap;
  } else if (!options_.icon.isEmpty()) {
    drawIcon(painter, QRectF(x, cy - kPillIconSize / 2, kPillIconSize, kPillIconSize), options_.icon, c.content);
    x += kPillIconSize + kPillIconGap;
  }
  const QFontMetricsF fm(font);
  painter.setFont(font);
  painter.setPen(c.content);
  // Centres the glyphs on cy: with an ascent of 15 and a descent of 5, the baseline lies 5 below
  // it.
  painter.drawText(QPointF(x, cy + (fm.ascent() - fm.descent()) / 2), label);
}

}  // namespace vemba
#include "moc_pill_button.cpp"
