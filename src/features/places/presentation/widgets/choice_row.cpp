/*
 * Draws a list row by hand and turns taps and keys into button clicks. The setters return early on
 * an unchanged value; otherwise they store the new one and refresh what depends on it, such as the
 * cursor, the accessibility state, the size or the paint. Whether the row answers a tap comes from
 * tappable(), which the cursor, the hover wash, the key handler and the hit test share.
 */
#include "features/places/presentation/widgets/choice_row.h"

#include <QKeyEvent>
#include <QPainter>

#include "core/design/app_palette.h"
#include "core/design/icons.h"
#include "core/ui/accessibility.h"
#include "core/widgets/vemba_loader.h"
#include "core/widgets/widget_paint.h"

namespace vemba {
namespace {

constexpr int kLead = 36;
constexpr int kTitleHeight = 20;
// With a subtitle the text block is 20 + 18 = 38 high, so a row of 60 leaves 11 above and below; a
// title alone leaves 16 in a row of 52.
constexpr int kSubtitleHeight = 18;

}  // namespace

ChoiceRow::ChoiceRow(Leading leading, QString title, QString subtitle, QWidget* parent)
    : QAbstractButton(parent), leading_(std::move(leading)), title_(std::move(title)), subtitle_(std::move(subtitle)) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  // Makes Qt repaint the row as the pointer enters and leaves; paintEvent reads underMouse() for
  // its wash.
  setAttribute(Qt::WA_Hover);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  loader_ = new VembaLoader(14, std::nullopt, this);
  loader_->hide();
  describe();
}

void ChoiceRow::describe() {
  setAccessibleRole(this, QAccessible::Button, subtitle_.isEmpty() ? title_ : title_ + QStringLiteral(", ") + subtitle_);
  setAccessibleChecked(this, selected_);
  setAccessibleBusy(this, busy_);
}

void ChoiceRow::setSubtitle(const QString& subtitle) {
  if (subtitle == subtitle_) return;
  subtitle_ = subtitle;
  describe();
  // Comes after describe(), so the name is already the new one when the change is announced.
  announceNameChange(this);
  // sizeHint() moves between 52 and 60 when the subtitle becomes empty or stops being so.
  updateGeometry();
  update();
}

void ChoiceRow::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  describe();
  update();
}

void ChoiceRow::setBusy(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  loader_->setVisible(busy);
  // Asks tappable() and not just busy: a row set to take no taps keeps the arrow once its loader
  // is gone.
  setCursor(tappable() ? Qt::PointingHandCursor : Qt::ArrowCursor);
  describe();
  update();
}

void ChoiceRow::setTakesTaps(bool takes) {
  if (takes == takesTaps_) return;
  takesTaps_ = takes;
  setCursor(tappable() ? Qt::PointingHandCursor : Qt::ArrowCursor);
  update();
}

void ChoiceRow::setHighlighted(bool highlighted) {
  if (highlighted == highlighted_) return;
  highlighted_ = highlighted;
  update();
}

QSize ChoiceRow::sizeHint() const { return {320, subtitle_.isEmpty() ? 52 : 60}; }

void ChoiceRow::resizeEvent(QResizeEvent* event) {
  QAbstractButton::resizeEvent(event);
  const QSize size = loader_->sizeHint();
  loader_->setGeometry(width() - 16 - size.width(), (height() - size.height()) / 2, size.width(), size.height());
}

void ChoiceRow::keyPressEvent(QKeyEvent* event) {
  const bool press = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
  // An unmodified press is consumed even when the row takes no taps, so it does not reach the base
  // class.
  if (press && event->modifiers() == Qt::NoModifier) {
    if (tappable() && isEnabled()) click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

void ChoiceRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppPalette& p = AppPalette::of(this);
  if ((underMouse() || highlighted_) && isEnabled() && tappable()) painter.fillRect(rect(), withAlpha(p.ink, 0.04));
  const QRectF lead(16, (height() - kLead) / 2.0, kLead, kLead);
  if (!leading_.emoji.isEmpty()) {
    painter.setFont(dmSans(20));
    painter.setPen(p.ink);
    painter.drawText(lead, Qt::AlignCenter, leading_.emoji);
  } else {
    painter.setPen(Qt::NoPen);
    painter.setBrush(p.sunken);
    painter.drawEllipse(lead);
    drawIcon(painter, lead.adjusted(9, 9, -9, -9), leading_.icon, withAlpha(p.ink, 0.8));
  }
  const int left = 16 + kLead + 12;
  // Keeps 22 free for the mark whether or not one shows, so the title is not cut anew when the row
  // turns busy or selected. At width 320 the text runs from 64 to 282 and the check starts at 284.
  const int right = width() - 16 - 22;
  const int textWidth = qMax(0, right - left);
  const int textHeight = kTitleHeight + (subtitle_.isEmpty() ? 0 : kSubtitleHeight);
  const int top = (height() - textHeight) / 2;
  painter.setFont(dmSans(15, 500));
  painter.setPen(isEnabled() ? p.ink : p.muted);
  painter.drawText(QRect(left, top, textWidth, kTitleHeight), Qt::AlignVCenter | Qt::AlignLeft,
                   painter.fontMetrics().elidedText(title_, Qt::ElideRight, textWidth));
  if (!subtitle_.isEmpty()) {
    painter.setFont(dmSans(13));
    painter.setPen(p.muted);
    painter.drawText(QRect(left, top + kTitleHeight, textWidth, kSubtitleHeight), Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(subtitle_, Qt::ElideRight, textWidth));
  }
  if (!busy_ && selected_)
    drawIcon(painter, QRectF(width() - 16 - 20, (height() - 20) / 2.0, 20, 20), QStringLiteral("check"), p.ink);
}

}  // namespace vemba
#include "moc_choice_row.cpp"
