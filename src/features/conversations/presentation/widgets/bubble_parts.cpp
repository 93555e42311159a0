/*
 * Small painted pieces of a message bubble: the filled box, the sent time, the voice note
 * placeholder, the retry line and the group name row. Most of them paint their own text or icon,
 * so the fonts and offsets in a sizeHint must match those in the paintEvent beside it. Palette
 * colours are looked up at paint time through AppPalette::of, except in VoiceNoteDots, which keeps
 * the colour it was given.
 */
#include "features/conversations/presentation/widgets/bubble_parts.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

#include "core/design/app_palette.h"
#include "core/design/icons.h"
#include "core/text/time_labels.h"
#include "core/widgets/widget_paint.h"
#include "features/dictation/presentation/widgets/typing_dots.h"

namespace vemba {

// ---- BubbleBox

BubbleBox::BubbleBox(QWidget* child, ColorRole fill, qreal radius, QMargins padding, QWidget* parent)
    : QWidget(parent), fill_(std::move(fill)), radius_(radius) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(padding);
  layout->setSpacing(0);
  layout->addWidget(child);
  // The height must follow the width, or a child with wrapping text would be cut off in a narrow
  // bubble.
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void BubbleBox::setDimmed(bool dimmed) {
  if (!dimmed) {
    // Qt deletes the installed effect when it is replaced, so effect_ must be cleared as well or
    // opacity() would read a dead object.
    setGraphicsEffect(nullptr);
    effect_ = nullptr;
    return;
  }
  // Dimming twice reuses the installed effect.
  if (!effect_) {
    effect_ = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(effect_);
  }
  effect_->setOpacity(0.7);
}

qreal BubbleBox::opacity() const { return effect_ ? effect_->opacity() : 1.0; }

void BubbleBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), radius_, radius_);
  painter.fillPath(path, fill_(AppPalette::of(this)));
}

// ---- SentAt

SentAt::SentAt(const QDateTime& time, QWidget* parent)
    : QWidget(parent), text_(clockLabel(time)), shaped_(text_) {
  // Measured with the font that paintEvent sets; the 2 extra pixels are slack against clipping at
  // the right edge.
  const QFontMetrics metrics(dmSans(11));
  hint_ = QSize(metrics.horizontalAdvance(text_) + 2, metrics.height());
  // Skips the rich text detection, so the label is drawn exactly as it stands.
  shaped_.setTextFormat(Qt::PlainText);
}

QSize SentAt::sizeHint() const { return hint_; }

void SentAt::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(dmSans(11));
  painter.setPen(ColorFade::fade(AppPalette::of(this).muted, 0.7));
  // Centred on its line, as drawText places one line in the widget's height.
  const qreal top = (height() - QFontMetricsF(painter.font()).height()) / 2;
  painter.drawStaticText(QPointF(0, top), shaped_);
}

// ---- VoiceNoteDots

VoiceNoteDots::VoiceNoteDots(QColor color, QWidget* parent) : QWidget(parent), color_(color) {
  setAccessibleName(QStringLiteral("Voice note"));
  auto* dots = new TypingDots(color, this);
  // Starts the dots 6 pixels after the 18 pixel microphone and centres them in the 22 pixel
  // height.
  dots->move(24, (22 - TypingDots::kDot) / 2);
  setFixedHeight(22);
}

// The offset of 24, then three dots with two gaps between them; it has to change together with the
// move in the constructor.
QSize VoiceNoteDots::sizeHint() const { return QSize(24 + 3 * TypingDots::kDot + 2 * TypingDots::kGap, 22); }

void VoiceNoteDots::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawIcon(painter, QRectF(0, 2, 18, 18), QStringLiteral("mic"), color_);
}

// ---- RetryLine

RetryLine::RetryLine(std::function<void()> onTap, QWidget* parent) : QAbstractButton(parent) {
  setObjectName(QStringLiteral("message-retry"));
  setText(QStringLiteral("Not sent. Tap to retry"));
  setCursor(Qt::PointingHandCursor);
  // The callback is moved into the connection, which lives as long as the button; an empty one
  // makes the click do nothing.
  connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
    if (onTap) onTap();
  });
}

QSize RetryLine::sizeHint() const {
  const QFontMetrics metrics(dmSans(13, 500));
  // 22 is the 16 pixel icon plus a gap of 6, the same offset at which paintEvent starts the text.
  return QSize(22 + metrics.horizontalAdvance(text()) + 4, 28);
}

void RetryLine::paintEvent(QPaintEvent*) {
  const AppPalette& palette = AppPalette::of(this);
  QPainter painter(this);
  const QColor color = underMouse() ? ColorFade::fade(palette.danger, 0.8) : palette.danger;
  drawIcon(painter, QRectF(0, (height() - 16) / 2.0, 16, 16), QStringLiteral("refresh"), color);
  painter.setPen(color);
  painter.setFont(dmSans(13, 500));
  painter.drawText(rect().adjusted(22, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
}

// ---- GroupNameRow

GroupNameRow::GroupNameRow(QString name, QString status, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), status_(std::move(status)) {}

QSize GroupNameRow::sizeHint() const { return QSize(200, 18); }

void GroupNameRow::paintEvent(QPaintEvent*) {
  const AppPalette& palette = AppPalette::of(this);
  QPainter painter(this);
  const QFont statusFont = dmSans(11);
  // The status is measured first because it is always drawn whole; the name gets what is left.
  const int statusWidth = QFontMetrics(statusFont).horizontalAdvance(status_) + 2;
  painter.setFont(statusFont);
  painter.setPen(palette.muted);
  painter.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter, status_);
  const QFont nameFont = dmSans(11, 600, 11 * 0.12);
  painter.setFont(nameFont);
  painter.setPen(palette.ink);
  // With a width of 200 and a status 60 wide, statusWidth is 62 and the name has 130 left. The
  // lower bound of 0 keeps a very narrow row from giving a negative width.
  const int room = std::max(0, width() - statusWidth - 8);
  // Upper-cased before eliding, as capitals take more room than the name as stored.
  painter.drawText(QRect(0, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(nameFont).elidedText(name_.toUpper(), Qt::ElideRight, room));
}

}  // namespace vemba
#include "moc_bubble_parts.cpp"
