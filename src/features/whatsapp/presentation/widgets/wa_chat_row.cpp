/*
 * Paints a chat as a tickable row with its avatar, title, subtitle, unread count and check box.
 * State enters a row through setChat(), which hands the chat on to the avatar and repaints. Rows
 * can be reused for another chat, so both classes compare chat keys to tell a new chat from a
 * change to the same one. An empty tap handler is what makes a row disabled and dimmed. The avatar
 * watches its picture's bytes, decodes them off the thread and paints an initial until a picture
 * is there.
 */
#include "features/whatsapp/presentation/widgets/wa_chat_row.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

#include "core/async/fire_and_log.h"
#include "core/design/app_palette.h"
#include "core/design/box_shadow.h"
#include "core/design/icons.h"
#include "core/ui/accessibility.h"
#include "core/ui/animation_controller.h"
#include "core/widgets/initial_avatar.h"
#include "core/widgets/widget_paint.h"
#include "features/media/data/image_decode.h"
#include "features/whatsapp/presentation/whatsapp_link_notifier.h"

namespace vemba {

namespace {

constexpr int kPadX = 14;
constexpr int kPadY = 12;
constexpr int kAvatarGap = 12;
constexpr qreal kRadius = 20;
constexpr qreal kBox = 22;
// In percent, so 45 paints at opacity 0.45. The row and its avatar both apply it, because the
// avatar is a child widget that paints itself.
constexpr int kDimmedAlpha = 45;

QFont titleFont() { return dmSans(15.5, 500); }
QFont subtitleFont() { return dmSans(13); }
QFont unreadFont() { return dmSans(12.5, 600); }

QString unreadText(int unread) { return unread > 0 ? QString::number(unread) + QStringLiteral(" new") : QString(); }

}  // namespace

// WaAvatar

WaAvatar::WaAvatar(Container& container, WaChat chat, QWidget* parent)
    : QWidget(parent), watcher_(this, [this] { rebuild(); }, &container), chat_(std::move(chat)) {
  setFixedSize(kSize, kSize);
  setAttribute(Qt::WA_TranslucentBackground);
  // Lets clicks and hover on the picture reach the row underneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  watcher_.rebuildNow();
}

void WaAvatar::setChat(const WaChat& chat) {
  // The name counts as well as the key, because the initial is painted from it.
  if (chat.chatKey == chat_.chatKey && chat.name == chat_.name) return;
  const bool other = chat.chatKey != chat_.chatKey;
  chat_ = chat;
  if (other) {
    // Another chat's picture never stands in for this one.
    picture_ = QImage();
    // Cleared so that rebuild() does not skip decoding if the new chat happens to have the same
    // bytes as the old one.
    decodedFrom_.clear();
    pictureFor_.clear();
    watcher_.rebuildNow();
  }
  update();
}

void WaAvatar::setOpacity(qreal opacity) {
  if (opacity == opacity_) return;
  opacity_ = opacity;
  update();
}

// Watches the current chat's bytes and starts a decode when they change. The picture shown stays
// until the decode is done.
void WaAvatar::rebuild() {
  const QString key = chat_.chatKey;
  const AsyncValue<std::optional<QByteArray>> bytes = watcher_.watch(waAvatarProvider(key));
  if (!bytes.hasValue() || !*bytes.value()) {
    // A finished answer without a picture goes back to the initial; while loading or after an
    // error the present picture stays.
    if (bytes.isData()) {
      picture_ = QImage();
      pictureFor_.clear();
      update();
    }
    return;
  }
  const QByteArray& raw = **bytes.value();
  if (raw == decodedFrom_) return;
  // Set before the decode starts, so another rebuild with the same bytes does not start a second
  // one. It also lets the coroutine notice that newer bytes have come in.
  decodedFrom_ = raw;
  // Decoded for the screen's real pixels: at a device ratio of 2 that is twice kSize. Expanding
  // makes the shorter side fill the circle, so the square crop in paintEvent() leaves no gap.
  const int pixels = qRound(devicePixelRatioF() * kSize);
  QPointer<WaAvatar> self(this);
  auto decode = [](QPointer<WaAvatar> self, QByteArray raw, int pixels, QString key) -> QCoro::Task<> {
    QCoro::Task<QImage> decoding = decodeImageOffThread(raw, QSize(pixels, pixels), Qt::KeepAspectRatioByExpanding);
    QImage image = co_await std::move(decoding);
    // The row may show another chat, or newer bytes, by now.
    if (!self || self->chat_.chatKey != key || self->decodedFrom_ != raw) co_return;
    self->picture_ = image;
    // Bytes that do not decode give a null image, and paintEvent() then falls back to the initial.
    self->pictureFor_ = image.isNull() ? QString() : key;
    self->update();
  };
  QCoro::Task<> decoding = decode(self, raw, pixels, key);
  fireAndLog(std::move(decoding), QStringLiteral("[whatsapp] avatar"));
}

void WaAvatar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setOpacity(opacity_);
  const QRectF circle(0, 0, kSize, kSize);
  if (picture_.isNull()) {
    const auto& p = AppPalette::of(this);
    InitialAvatar::paintAvatar(painter, circle, chat_.name, p.secondary, p.onSecondary);
    return;
  }
  QPainterPath clip;
  clip.addEllipse(circle);
  painter.setClipPath(clip);
  // Cover the circle: the picture's middle square.
  const QSizeF size = picture_.size();
  // A 200 by 100 picture gives a side of 100 and a source starting at (50, 0), which cuts 50 off
  // both ends.
  const qreal side = std::min(size.width(), size.height());
  const QRectF source((size.width() - side) / 2, (size.height() - side) / 2, side, side);
  painter.drawImage(circle, picture_, source);
}

// WaChatRow

QString WaChatRow::titleOf(const WaChat& chat) { return chat.name.isEmpty() ? chat.detail() : chat.name; }

// The detail is left out when the chat has no name, because titleOf() already shows it as the
// title.
QString WaChatRow::subtitleOf(const WaChat& chat) {
  QStringList parts;
  if (chat.cook) parts << QStringLiteral("Cook");
  if (chat.label) parts << *chat.label;
  const QString detail = chat.detail();
  if (!detail.isEmpty() && !chat.name.isEmpty()) parts << detail;
  return parts.join(QStringLiteral(" · "));
}

WaChatRow::WaChatRow(Container& container, WaChat chat, bool picked, std::function<void()> onTap, int unread,
                     QWidget* parent)
    : QAbstractButton(parent), tint_(new AnimationController(Duration(200), this)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_Hover);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setProperty("focusRingRadius", kRadius);
  avatar_ = new WaAvatar(container, chat, this);
  avatar_->move(kPadX, kPadY);
  tint_->setCurve(&Curves::easeOut);
  connect(tint_, &AnimationController::valueChanged, this, [this] { update(); });
  // Connected once; onTap_ is looked up at the click, so setChat() can swap the handler without
  // connecting again.
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (onTap_) onTap_();
  });
  setChat(chat, picked, std::move(onTap), unread);
  // Puts the tint at its end value, so a row created already ticked does not animate in.
  tint_->setValue(picked ? 1 : 0);
}

void WaChatRow::setChat(const WaChat& chat, bool picked, std::function<void()> onTap, int unread) {
  // Compared before chat_ is overwritten on the next line; afterwards the two keys would be equal.
  const bool otherChat = chat.chatKey != chat_.chatKey;
  chat_ = chat;
  onTap_ = std::move(onTap);
  unread_ = unread;
  setObjectName(keyOf(chat.chatKey));
  avatar_->setChat(chat);
  avatar_->setOpacity(onTap_ ? 1 : kDimmedAlpha / 100.0);
  // The handler decides whether the row can be used: without one it takes no clicks or focus and
  // shows the plain arrow.
  setEnabled(bool(onTap_));
  setFocusPolicy(onTap_ ? Qt::StrongFocus : Qt::NoFocus);
  setCursor(onTap_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
  if (picked != picked_) {
    picked_ = picked;
    // A reused row shows its new chat as it is; a tap animates.
    if (otherChat) {
      tint_->setValue(picked ? 1 : 0);
    } else if (picked) {
      tint_->forward();
    } else {
      tint_->reverse();
    }
  } else if (otherChat) {
    // The tick is the same, but an animation begun for the previous chat may still be running, so
    // the tint jumps to its end.
    tint_->setValue(picked ? 1 : 0);
  }
  describe();
  update();
}

// The row draws its own text and check box, so a screen reader needs them spelled out: for example
// "Family, Cook, 3 new", with the tick reported apart from the name.
void WaChatRow::describe() {
  QString name = titleOf(chat_);
  const QString subtitle = subtitleOf(chat_);
  if (!subtitle.isEmpty()) name += QStringLiteral(", ") + subtitle;
  if (unread_ > 0) name += QStringLiteral(", ") + unreadText(unread_);
  setAccessibleRole(this, QAccessible::CheckBox, name);
  setAccessibleChecked(this, picked_);
}

// The height is the avatar plus the padding above and below it, matching where the constructor
// places the avatar; the vertical size policy is fixed to it.
QSize WaChatRow::sizeHint() const { return QSize(320, WaAvatar::kSize + 2 * kPadY); }

QSize WaChatRow::minimumSizeHint() const { return QSize(120, WaAvatar::kSize + 2 * kPadY); }

void WaChatRow::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      event->accept();
      click();
      return;
    // Handled before the base class, which would use the arrows to move focus among buttons
    // itself. Up asks for step -1 and Down for 1; moving is left to whoever listens.
    case Qt::Key_Up:
    case Qt::Key_Down:
      event->accept();
      emit stepRequested(event->key() == Qt::Key_Up ? -1 : 1);
      return;
    default: QAbstractButton::keyPressEvent(event);
  }
}

void WaChatRow::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void WaChatRow::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void WaChatRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& p = AppPalette::of(this);
  if (!onTap_) painter.setOpacity(kDimmedAlpha / 100.0);
  const qreal t = tint_->curved();
  const QColor fill = lerpColor(p.card, withAlpha(p.blue, 0.28), t);
  const QColor border = lerpColor(p.hairline, p.blue, t);
  // The border grows from 1 to 1.4 as the tint runs from 0 to 1. The box is inset by half of that,
  // 0.7 at the end, so the stroke is not cut off at the widget's edge.
  const qreal borderWidth = 1 + 0.4 * t;
  const QRectF box = QRectF(rect()).adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
  painter.setPen(QPen(border, borderWidth));
  painter.setBrush(fill);
  painter.drawRoundedRect(box, kRadius, kRadius);
  if (onTap_ && (hovered_ || isDown())) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(p.primary, isDown() ? 0.08 : 0.04));
    painter.drawRoundedRect(box, kRadius, kRadius);
  }

  // The check box at the end, then the new count before it.
  const qreal right = width() - kPadX;
  // In a row 320 wide, right is 306, the box starts at 284 and the text may reach 272.
  const QRectF check(right - kBox, (height() - kBox) / 2, kBox, kBox);
  if (picked_) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(p.primary);
    painter.drawRoundedRect(check, 6, 6);
    drawIcon(painter, check.adjusted(2, 2, -2, -2), QStringLiteral("check"), p.onPrimary);
  } else {
    painter.setPen(QPen(p.muted, 1.6));
    painter.setBrush(Qt::NoBrush);
    // The inset is half the 1.6 pen, which gives the outline the same outer size as the filled
    // box.
    painter.drawRoundedRect(check.adjusted(0.8, 0.8, -0.8, -0.8), 6, 6);
  }
  qreal textRight = check.left() - 12;
  if (unread_ > 0) {
    const QString text = unreadText(unread_);
    const QFontMetricsF fm(unreadFont());
    const qreal w = fm.horizontalAdvance(text);
    painter.setFont(unreadFont());
    painter.setPen(p.ink);
    painter.drawText(QRectF(textRight - w, 0, w, height()), Qt::AlignVCenter | Qt::AlignRight, text);
    // The title and subtitle end before the count: a count 40 wide moves their limit from 272 to
    // 222.
    textRight -= w + 10;
  }

  const qreal left = kPadX + WaAvatar::kSize + kAvatarGap;
  // Held at zero for rows too narrow for text, so the elided width does not go negative.
  const qreal room = std::max<qreal>(0, textRight - left);
  const QString title = titleOf(chat_);
  const QString subtitle = subtitleOf(chat_);
  const QFontMetricsF tm(titleFont());
  const QFontMetricsF sm(subtitleFont());
  const qreal gap = 2;
  // One or two lines are centred as a block, so a chat without a subtitle has its title in the
  // middle. The ascent is added when drawing because drawText() at a point takes the baseline.
  const qreal block = tm.height() + (subtitle.isEmpty() ? 0 : gap + sm.height());
  qreal y = (height() - block) / 2;
  painter.setFont(titleFont());
  painter.setPen(p.ink);
  painter.drawText(QPointF(left, y + tm.ascent()), tm.elidedText(title, Qt::ElideRight, room));
  if (!subtitle.isEmpty()) {
    y += tm.height() + gap;
    painter.setFont(subtitleFont());
    painter.setPen(p.muted);
    painter.drawText(QPointF(left, y + sm.ascent()), sm.elidedText(subtitle, Qt::ElideRight, room));
  }
}

}  // namespace vemba
#include "moc_wa_chat_row.cpp"
