/*
 * Draws a conversation as a compact row and offers a standalone emoji avatar whose static paint
 * the row reuses. setConversation stores the texts and clears the cached layout; layoutFor then
 * measures once per width for both heightForWidth and paintEvent. The two methods sum the same
 * parts separately, so gaps and sizes have to be changed in both.
 */
#include "features/conversations/presentation/widgets/intent_row.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "core/design/app_palette.h"
#include "core/design/icons.h"
#include "core/design/text_painter.h"
#include "core/design/text_style.h"
#include "core/widgets/color_fade.h"
#include "core/widgets/initial_avatar.h"
#include "features/conversations/domain/intent_labels.h"

namespace vemba {

namespace {

constexpr qreal kPadX = 16;
constexpr qreal kPadY = 4;
constexpr qreal kRowRadius = 16;
constexpr qreal kAvatar = 44;
constexpr qreal kRowGap = 14;
// Comes to 34 and must match paintEvent, which places these three from the right edge inwards.
constexpr qreal kTrail = 8 + 6 + 20;  // dot, gap, chevron
constexpr qreal kPeople = 20;

const TextStyle& rowTitleStyle() {
  static const TextStyle s{16, 500, 0, 1.3, {}};
  return s;
}
const TextStyle& peopleStyle() {
  static const TextStyle s{12, 400, 0, 1.3, {}};
  return s;
}
const TextStyle& statusStyle() {
  static const TextStyle s{13, 400, 0, 1.45, {}};
  return s;
}

}  // namespace

IntentEmojiAvatar::IntentEmojiAvatar(QString emoji, qreal size, QWidget* parent)
    : QWidget(parent), emoji_(std::move(emoji)), size_(size) {
  setAttribute(Qt::WA_TranslucentBackground);
  // sizeHint reads size_, which the initialiser list has already set.
  setFixedSize(sizeHint());
}

// Rounded up so a fractional size isn't clipped: 20.5 gives a 21 px widget.
QSize IntentEmojiAvatar::sizeHint() const { return QSize(int(std::ceil(size_)), int(std::ceil(size_))); }

// Static, so a row can draw the avatar without a child widget. save and restore give the caller
// back its own pen, brush and font.
void IntentEmojiAvatar::paint(QPainter& painter, const QRectF& circle, const QString& emoji, const QColor& fill) {
  painter.save();
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawEllipse(circle);
  // The glyph scales with the circle: a 44 px circle gives a font size of 19.8.
  QFont font = TextStyle{circle.height() * 0.45, 400, 0, 1.0, {}}.font();
  painter.setFont(font);
  painter.setPen(Qt::black);  // colour emoji carry their own colours
  painter.drawText(circle, Qt::AlignCenter, emoji);
  painter.restore();
}

void IntentEmojiAvatar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paint(painter, QRectF(0, 0, size_, size_), emoji_, AppPalette::of(this).sunken);
}

// Measurements for one width. status stays unset when there is no status text, and paintEvent then
// skips that part.
struct IntentRow::Layout {
  qreal columnLeft = 0;
  qreal columnWidth = 0;
  qreal titleHeight = 0;
  std::optional<TextPainter> status;
  qreal height = 0;
};

IntentRow::IntentRow(QWidget* parent) : PressableRow(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void IntentRow::setConversation(const Conversation& conversation) {
  const QString status = intentStatusLine(conversation);
  // Compared before the fields are overwritten. For the same conversation only the status can
  // change the height, since the title is elided to one line and the people line has a fixed
  // height.
  const bool sameSize = conversation_.id == conversation.id && status == status_;
  conversation_ = conversation;
  setObjectName(QStringLiteral("intent-") + conversation.id);
  setAccessibleName(conversation.displayTitle());
  setAccessibleDescription(status);
  setProperty("focusRingRadius", kRowRadius);
  emoji_ = displayEmoji(conversation);
  status_ = status;
  lit_ = isActive(conversation);
  layout_.reset();
  if (!sameSize) updateGeometry();
  update();
}

const IntentRow::Layout& IntentRow::layoutFor(int width) const {
  // Only the width is compared; new text takes effect because setConversation resets layout_.
  if (layout_ && layoutWidth_ == width) return *layout_;
  layout_ = std::make_shared<Layout>();
  layoutWidth_ = width;
  Layout& l = *layout_;
  l.columnLeft = kPadX + kAvatar + kRowGap;
  // At a width of 360 the column starts at 16 + 44 + 14 = 74 and gets 360 - 74 - 14 - 34 - 16 =
  // 222, never less than 40.
  l.columnWidth = std::max<qreal>(40, width - l.columnLeft - kRowGap - kTrail - kPadX);
  l.titleHeight = std::ceil(rowTitleStyle().lineHeight());
  qreal column = l.titleHeight + 4 + kPeople;
  if (!status_.isEmpty()) {
    l.status.emplace(status_, statusStyle(), l.columnWidth, 2);
    column += 4 + l.status->size().height();
  }
  // The extra 12 is the room for paintEvent's start 6 px below the padding, with 6 left
  // underneath. When the avatar is taller than the column, the height is 4 + 44 + 4 + 12 = 64.
  l.height = std::ceil(kPadY + std::max(kAvatar, column) + kPadY) + 12;
  return l;
}

int IntentRow::heightForWidth(int width) const { return int(layoutFor(width).height); }

QSize IntentRow::sizeHint() const { return QSize(360, heightForWidth(360)); }

void IntentRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppPalette& p = AppPalette::of(this);
  paintStateLayer(painter, QRectF(rect()), kRowRadius);

  const Layout& l = layoutFor(width());
  const qreal top = kPadY + 6;
  IntentEmojiAvatar::paint(painter, QRectF(kPadX, top, kAvatar, kAvatar), emoji_, p.sunken);

  qreal y = top;
  const QFont titleFont = rowTitleStyle().font();
  painter.setFont(titleFont);
  painter.setPen(p.ink);
  // Cut to the column width with an ellipsis, which holds the title to the single line that
  // layoutFor counted.
  painter.drawText(QRectF(l.columnLeft, y, l.columnWidth, l.titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(titleFont).elidedText(titleText(), Qt::ElideRight, l.columnWidth));
  y += l.titleHeight + 4;

  // Who is in it: only the user for now.
  const QRectF avatar(l.columnLeft, y, kPeople, kPeople);
  painter.setPen(Qt::NoPen);
  painter.setBrush(p.card);
  painter.drawEllipse(avatar);
  // The inset of 1.5 on each side leaves a ring of the card colour around a 17 px avatar.
  InitialAvatar::paintAvatar(painter, avatar.adjusted(1.5, 1.5, -1.5, -1.5), QStringLiteral("You"), p.secondary,
                             p.onSecondary);
  painter.setFont(peopleStyle().font());
  painter.setPen(p.muted);
  // The label starts 6 px after the avatar and loses 20 + 6 from the column, so 222 leaves 196.
  painter.drawText(QRectF(avatar.right() + 6, y, l.columnWidth - kPeople - 6, kPeople),
                   Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("You"));
  y += kPeople;

  if (l.status) {
    y += 4;
    l.status->paint(painter, QPointF(l.columnLeft, y), statusInInk() ? p.ink : p.muted);
  }

  const qreal right = width() - kPadX;
  // With top at 10 the chevron spans 22 to 42, so its centre at 32 lines up with the avatar's, 10
  // + 22.
  const QRectF chevron(right - 20, top + 18 - 6, 20, 20);
  painter.setPen(Qt::NoPen);
  painter.setBrush(lit_ ? p.ink : ColorFade::fade(p.muted, 0.35));
  // The dot ends 6 px left of the chevron. In a row 360 wide the chevron starts at 324 and the dot
  // covers 310 to 318, which is 14 past the column's end at 296.
  painter.drawEllipse(QRectF(chevron.left() - 6 - 8, chevron.center().y() - 4, 8, 8));
  drawIcon(painter, chevron, QStringLiteral("chevron_right"), p.muted);
}

}  // namespace vemba
#include "moc_intent_row.cpp"
