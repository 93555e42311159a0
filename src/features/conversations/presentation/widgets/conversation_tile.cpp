/*
 * Paints a conversation as one custom-drawn row, without child widgets. setConversation derives
 * the strings and drops the cached layout, and layoutFor measures again when a height or a paint
 * next needs it. paintEvent walks down the column with the same gaps that layoutFor summed, so a
 * change to one needs the same change in the other. The entrance is a value from 0 to 1 that
 * paintEvent turns into opacity and offset.
 */
#include "features/conversations/presentation/widgets/conversation_tile.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "core/design/app_palette.h"
#include "core/design/curves.h"
#include "core/design/glass.h"
#include "core/design/icons.h"
#include "core/design/text_painter.h"
#include "core/design/text_style.h"
#include "core/text/time_labels.h"
#include "core/ui/animation_controller.h"
#include "core/widgets/color_fade.h"
#include "core/widgets/widget_paint.h"
#include "features/conversations/domain/intent_labels.h"

namespace vemba {

namespace {

constexpr qreal kPad = 20;
constexpr qreal kTileRadius = 28;
constexpr qreal kCircle = 36;
constexpr qreal kTileGap = 14;
constexpr qreal kChevron = 18;
constexpr qreal kChipHeight = 22;
constexpr qreal kChipPadding = 10;

const TextStyle& tileTitleStyle() {
  static const TextStyle s{16, 500, 0, 1.3, {}};
  return s;
}
const TextStyle& timeStyle() {
  static const TextStyle s{11, 400, 0, 1.3, {}};
  return s;
}
const TextStyle& lineStyle() {
  static const TextStyle s{13, 400, 0, 1.4, {}};
  return s;
}
const TextStyle& chipStyle() {
  static const TextStyle s{10, 500, 1.6, 1.0, {}};
  return s;
}

}  // namespace

// Measurements shared by heightForWidth and paintEvent, valid for one width. line stays unset when
// the conversation has no line text.
struct ConversationTile::Layout {
  qreal columnLeft = 0;
  qreal columnWidth = 0;
  qreal titleHeight = 0;
  std::optional<TextPainter> line;
  qreal height = 0;
};

ConversationTile::ConversationTile(QWidget* parent) : PressableRow(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Lets a parent layout ask heightForWidth, as the line may wrap to two rows on a narrow tile.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void ConversationTile::enter(int position) {
  if (!entrance_) {
    // Made on the first entrance only; a tile that never enters has no controller and counts as
    // settled. The duration given here is replaced below on every call.
    entrance_ = new AnimationController(Duration(350), this);
    entrance_->setCurve(&Curves::easeOutCubic);
    connect(entrance_, &AnimationController::valueChanged, this, [this] { update(); });
  }
  entrance_->setDuration(Duration(enterMs(position)));
  // Back to the start first, so that a second call replays the whole entrance.
  entrance_->setValue(0);
  entrance_->forward();
}

// Tiles start together and later ones take longer: position 3 gives 350 + 180 = 530 ms, and 12 or
// more gives 1070 ms. A negative position counts as 0.
int ConversationTile::enterMs(int position) { return 350 + 60 * std::clamp(position, 0, 12); }

qreal ConversationTile::entrance() const { return entrance_ ? entrance_->curved() : 1.0; }

void ConversationTile::setConversation(const Conversation& conversation) {
  // A widget handed to another row shows that row settled.
  if (entrance_ && conversation.id != conversation_.id) {
    // An update with the same id skips this, so fresh data doesn't cut a running entrance short.
    entrance_->stop();
    entrance_->setValue(1);
  }
  // Compared before conversation_ is overwritten. updatedAt is left out because the time shares
  // the title's row and adds no height.
  const bool sameSize = conversation_.id == conversation.id && conversation_.title == conversation.title &&
                        conversation_.status == conversation.status && conversation_.kind == conversation.kind &&
                        conversation_.activity == conversation.activity &&
                        conversation_.lastMessage == conversation.lastMessage;
  conversation_ = conversation;
  setObjectName(QStringLiteral("conversation-") + conversation.id);
  time_ = conversation.updatedAt.isValid() ? shortTime(conversation.updatedAt) : QString();
  line_ = conversationTileLine(conversation);
  chip_ = conversationChip(conversation);
  // Read as the tile shows it: the title, then its line, state and time.
  setAccessibleName(conversation.displayTitle());
  QStringList details{line_};
  if (chip_) details.append(*chip_);
  details.append(time_);
  // Takes out the empty parts, so a missing line or time leaves no stray comma in the joined text.
  details.removeAll(QString());
  setAccessibleDescription(details.join(QStringLiteral(", ")));
  setProperty("focusRingRadius", kTileRadius);
  // Dropped even when the size is unchanged, since the cache also holds the laid-out text of the
  // line.
  layout_.reset();
  if (!sameSize) updateGeometry();
  update();
}

const ConversationTile::Layout& ConversationTile::layoutFor(int width) const {
  // Width is the only key checked, so code that changes line_ or chip_ must reset layout_ itself.
  if (layout_ && layoutWidth_ == width) return *layout_;
  layout_ = std::make_shared<Layout>();
  layoutWidth_ = width;
  Layout& l = *layout_;
  l.columnLeft = kPad + kCircle + kTileGap;
  // At a width of 360 the column starts at 20 + 36 + 14 = 70 and gets 360 - 70 - 14 - 18 - 20 =
  // 238. The floor of 40 keeps the text width positive on very narrow tiles.
  l.columnWidth = std::max<qreal>(40, width - l.columnLeft - kTileGap - kChevron - kPad);
  l.titleHeight = std::ceil(tileTitleStyle().lineHeight());
  qreal column = l.titleHeight;
  if (!line_.isEmpty()) {
    l.line.emplace(line_, lineStyle(), l.columnWidth, 2);
    column += 4 + l.line->size().height();
  }
  if (chip_) column += 10 + kChipHeight;
  // The circle sets the least height: 20 + 36 + 20 = 76 when the text column is shorter than it.
  l.height = std::ceil(kPad + std::max(kCircle, column) + kPad);
  return l;
}

int ConversationTile::heightForWidth(int width) const { return int(layoutFor(width).height); }

QSize ConversationTile::sizeHint() const { return QSize(360, heightForWidth(360)); }

void ConversationTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal shown = entrance();
  if (shown <= 0) return;
  if (shown < 1) {
    painter.setOpacity(shown);
    // Halfway, at 0.5, the tile is half opaque and sits 9 px below its final place.
    painter.translate(0, 18 * (1 - shown));
  }
  const AppPalette& p = AppPalette::of(this);
  const QRectF box = QRectF(rect());
  // Both colours are part of the key, so a palette change doesn't pick up the glass drawn for the
  // old one.
  drawCachedSurface(painter, QStringLiteral("tile-glass|%1|%2").arg(p.glass.rgba()).arg(p.hairline.rgba()), size(),
                    [&](QPainter& d) { paintGlass(d, box, kTileRadius, p); });
  paintStateLayer(painter, box, kTileRadius);

  const Layout& l = layoutFor(width());
  // Kind mark.
  const QRectF circle(kPad, kPad, kCircle, kCircle);
  painter.setPen(Qt::NoPen);
  painter.setBrush(ColorFade::fade(p.clay, 0.15));
  painter.drawEllipse(circle);
  const QString icon = conversation_.kind == ConversationKind::routine ? QStringLiteral("schedule")
                                                                       : QStringLiteral("chat_bubble_outline");
  drawIcon(painter, QRectF(circle.center() - QPointF(8, 8), QSizeF(16, 16)), icon, p.ink);

  // Title and time.
  qreal y = kPad;
  const QFont timeFont = timeStyle().font();
  const qreal timeWidth = time_.isEmpty() ? 0 : QFontMetricsF(timeFont).horizontalAdvance(time_);
  const QRectF titleRow(l.columnLeft, y, l.columnWidth, l.titleHeight);
  if (!time_.isEmpty()) {
    painter.setFont(timeFont);
    painter.setPen(p.muted);
    painter.drawText(titleRow, Qt::AlignRight | Qt::AlignVCenter, time_);
  }
  const QFont titleFont = tileTitleStyle().font();
  // The title gets what the time leaves, less a gap of 10: with a column of 238 and a time 40
  // wide, 238 - 50 = 188. Without a time it has the full column.
  const qreal titleWidth = l.columnWidth - (timeWidth > 0 ? timeWidth + 10 : 0);
  painter.setFont(titleFont);
  painter.setPen(p.ink);
  painter.drawText(QRectF(titleRow.left(), y, titleWidth, l.titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(titleFont).elidedText(titleText(), Qt::ElideRight, titleWidth));
  y += l.titleHeight;

  if (l.line) {
    y += 4;
    l.line->paint(painter, QPointF(l.columnLeft, y), p.muted);
    y += l.line->size().height();
  }

  if (chip_) {
    y += 10;
    // Upper-cased before measuring, so the pill is sized for the text that is drawn.
    const QString label = chip_->toUpper();
    const QFont chipFont = chipStyle().font();
    const qreal textWidth = QFontMetricsF(chipFont).horizontalAdvance(label);
    const QRectF pill(l.columnLeft, y, std::min(textWidth + 2 * kChipPadding, l.columnWidth), kChipHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(p.secondary);
    painter.drawRoundedRect(pill, kChipHeight / 2, kChipHeight / 2);
    painter.setFont(chipFont);
    painter.setPen(conversation_.status == ConversationStatus::idle ? p.muted : p.ink);
    painter.drawText(pill, Qt::AlignCenter, label);
  }

  // Centred on the whole tile, while the kind mark stays level with the top of the text.
  const QRectF chevron(width() - kPad - kChevron, (height() - kChevron) / 2, kChevron, kChevron);
  drawIcon(painter, chevron, QStringLiteral("chevron_right"), p.muted);
}

}  // namespace vemba
#include "moc_conversation_tile.cpp"
