/*
 * Sizes and paints a chip with an optional leading widget before its label. Measuring, placing the
 * leading widget and painting share the same padding and gap, so a change to one must be matched
 * in the others. Selection belongs to the owner: a click only runs the callback, and the look
 * changes through setSelected.
 */
#include "core/widgets/chip_pill.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "core/design/app_palette.h"
#include "core/widgets/color_fade.h"
#include "core/widgets/widget_paint.h"

namespace vemba {
namespace {
constexpr int kPadX = 14, kPadY = 8, kGap = 6;
}

ChipPill::ChipPill(const QString& label, bool selected, std::function<void()> onTap, QWidget* leading, qreal fontSize,
                   QWidget* parent)
    : QAbstractButton(parent), onTap_(std::move(onTap)), leading_(leading), fontSize_(fontSize), selected_(selected) {
  setText(label);
  setAccessibleName(label);
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  // Only a chip that does something is a button; checkable carries "selected" to assistive tools.
  setCheckable(true);
  setChecked(selected_);
  // Without a callback the chip is disabled, so it takes no clicks.
  setEnabled(bool(onTap_));
  if (onTap_) setCursor(Qt::PointingHandCursor);
  if (leading_) {
    leading_->setParent(this);
    // Presses on the leading widget fall through to the chip, which makes the whole pill one
    // target.
    leading_->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  connect(this, &QAbstractButton::clicked, this, [this] {
    // Qt has already toggled a checkable button when clicked arrives, so the checked state is put
    // back to selected_ before the callback runs.
    setChecked(selected_);  // the owner decides the selection
    if (onTap_) onTap_();
  });
}

void ChipPill::setSelected(bool selected) {
  selected_ = selected;
  setChecked(selected);
  update();
}

// The leading widget and the gap count only when present. A label 50.2 wide beside a 16 wide icon
// gives 50.2 + 16 + 6 = 72.2, rounded up to 73, plus 28 of padding: 101.
QSize ChipPill::sizeHint() const {
  const QFontMetricsF fm(dmSans(fontSize_, 400));
  qreal w = fm.horizontalAdvance(text());
  if (leading_) w += leading_->sizeHint().width() + kGap;
  const qreal h = qMax<qreal>(fm.height(), leading_ ? leading_->sizeHint().height() : 0);
  return QSize(int(std::ceil(w)) + 2 * kPadX, int(std::ceil(h)) + 2 * kPadY);
}

// Leaves about 20 pixels for an elided label, so a chip without a leading widget can shrink to 48;
// a chip naturally narrower than that keeps its own width.
QSize ChipPill::minimumSizeHint() const {
  const QSize s = sizeHint();
  return QSize(qMin(s.width(), 2 * kPadX + (leading_ ? leading_->sizeHint().width() + kGap : 0) + 20), s.height());
}

void ChipPill::resizeEvent(QResizeEvent* event) {
  QAbstractButton::resizeEvent(event);
  if (leading_) {
    const QSize s = leading_->sizeHint();
    leading_->setGeometry(kPadX, (height() - s.height()) / 2, s.width(), s.height());
  }
}

void ChipPill::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& p = AppPalette::of(this);
  const QColor fill = selected_ ? p.primary : p.card;
  const QColor border = selected_ ? p.primary : p.hairline;
  const QColor content = selected_ ? p.onPrimary : p.ink;
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const qreal r = box.height() / 2;
  painter.setPen(QPen(border, 1));
  painter.setBrush(fill);
  painter.drawRoundedRect(box, r, r);
  if (isDown()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(ColorFade::fade(content, 0.1));
    painter.drawRoundedRect(box, r, r);
  }
  const QFont font = dmSans(fontSize_, 400);
  const QFontMetricsF fm(font);
  qreal x = kPadX;
  if (leading_) x += leading_->sizeHint().width() + kGap;
  const QString label = fm.elidedText(text(), Qt::ElideRight, width() - x - kPadX);
  painter.setFont(font);
  painter.setPen(content);
  // drawText places the baseline, not the top. At height 33 with ascent 13 and descent 4 it lies
  // at 16.5 + 4.5 = 21, which centres the text.
  painter.drawText(QPointF(x, height() / 2.0 + (fm.ascent() - fm.descent()) / 2), label);
}

}  // namespace vemba
#include "moc_chip_pill.cpp"
