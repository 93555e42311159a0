/*
 * Turns a fractional page position into a stack of cards: place() lays out live widgets for the
 * cards up to the position, and paintEvent() draws the later ones from grabbed pictures. Drags
 * write the position directly, while keys, the wheel and the turn timer go through animateTo() and
 * motion_. Both end in settle(), which rounds the position, updates index_ and emits pageChanged.
 * keepTurning() owns the single turn timer and is called again whenever one of its conditions may
 * have changed.
 */
#include "features/foryou/presentation/home/home_foryou_stack.h"

#include <QAccessible>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "core/design/theme_animator.h"
#include "core/ui/accessibility.h"
#include "core/ui/animation_controller.h"
#include "core/ui/tab_order.h"

namespace vemba {

bool homeStackReducedMotion() {
  if (Motion::reduceMotion()) return true;
  // Desktops whose platform theme reports its animation switch (GNOME's and KDE's do); elsewhere the
  // effect flags are only Qt's defaults and say nothing about the user.
  const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP").toUpper();
  // The variable may hold a list such as "ubuntu:GNOME", so the upper-cased text is searched
  // rather than compared.
  const bool reports = desktop.contains("GNOME") || desktop.contains("KDE") || desktop.contains("UNITY");
  return reports && !QApplication::isEffectEnabled(Qt::UI_General);
}

HomeForYouStack::HomeForYouStack(QWidget* parent)
    : QWidget(parent), motion_(new AnimationController(kSettle, this)), fader_(new AnimationController(kFade, this)) {
  setObjectName(QStringLiteral("home-for-you-pager"));
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleRole(this, QAccessible::List, QStringLiteral("For You cards"));
  setAttribute(Qt::WA_Hover);
  // Focus moving between widgets inside a card sends the stack no focus event of its own, so the
  // application-wide signal is watched.
  focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
    if ((old && isAncestorOf(old)) || (now && isAncestorOf(now))) keepTurning();
  });
  fader_->setValue(1);
  // The cards behind are drawn from kept pictures: a theme that has settled takes new ones.
  connect(&ThemeAnimator::instance(), &ThemeAnimator::changed, this, [this] {
    // Frames in the middle of a theme change are skipped, or the pictures would be grabbed anew
    // for each of them.
    if (ThemeAnimator::instance().isAnimating()) return;
    pictures_.clear();
    update();
  });
  // The curved value is mapped onto the way from from_ to to_: from 1.4 to 2, a value of 0.5 gives
  // 1.7.
  connect(motion_, &AnimationController::valueChanged, this,
          [this](qreal) { setPosition(from_ + (to_ - from_) * motion_->curved()); });
  connect(motion_, &AnimationController::statusChanged, this, [this](AnimationController::Status status) {
    if (status == AnimationController::Status::completed) settle();
  });
  connect(fader_, &AnimationController::valueChanged, this, [this](qreal) {
    fade_ = fader_->curved();
    if (fade_ >= 1) {
      // Removing the effect at full opacity spares the stack the offscreen rendering. Qt deletes
      // the effect here, so the pointer must be cleared with it.
      if (fadeEffect_) setGraphicsEffect(nullptr);
      fadeEffect_ = nullptr;
      return;
    }
    if (!fadeEffect_) {
      fadeEffect_ = new QGraphicsOpacityEffect(this);
      setGraphicsEffect(fadeEffect_);
    }
    fadeEffect_->setOpacity(fade_);
  });
  connect(fader_, &AnimationController::statusChanged, this, [this](AnimationController::Status status) {
    if (status != AnimationController::Status::dismissed) return;
    // Faded out for the wrap: to the first card (unless the user took over) and back in.
    if (!touched_) jumpTo(0);
    fader_->forward();
  });
}

HomeForYouStack::~HomeForYouStack() {
  timer_.cancel();
  // A focused card deleted with the stack moves the focus after the stack's own parts are gone.
  disconnect(focusWatch_);
}

// Focus is read before the cards are dropped, as it decides where the keyboard goes afterwards.
// deleteLater() lets a card whose own handler led here finish first. No pageChanged is emitted,
// even when the index is clamped: at index 4 of 5 cards, losing one gives index 3.
void HomeForYouStack::setCards(int count, CardBuilder build) {
  const QWidget* focused = QApplication::focusWidget();
  const bool hadFocus = focused && (focused == this || isAncestorOf(focused));
  for (auto& card : cards_)
    if (card) card->deleteLater();
  cards_.clear();
  pictures_.clear();
  count_ = std::max(0, count);
  build_ = std::move(build);
  index_ = count_ == 0 ? 0 : std::clamp(index_, 0, count_ - 1);
  // A running motion would overwrite the position set next.
  motion_->stop();
  position_ = index_;
  place();
  // A card went (acted on, dismissed): the keyboard goes on to the card that stands in front now.
  if (hadFocus) {
    // place() has just built the front card, so it can be found. The focus goes to the card itself
    // if it takes Tab, else to the first entry of its tab chain, else to the stack.
    QWidget* front = frontCard();
    QWidget* to = front && (front->focusPolicy() & Qt::TabFocus) ? front : nullptr;
    if (front && !to) to = TabOrder::chain(front).value(0);
    (to ? to : this)->setFocus(Qt::OtherFocusReason);
  }
  keepTurning();
}

// Does not return null: a builder that gives nothing is replaced by an empty widget. The cached
// pointer clears itself when a card is deleted elsewhere, and the card is then built again.
QWidget* HomeForYouStack::cardAt(int index) {
  auto it = cards_.find(index);
  if (it != cards_.end() && it.value()) return it.value();
  QWidget* card = build_ ? build_(index, this) : nullptr;
  if (!card) card = new QWidget(this);
  if (card->parentWidget() != this) card->setParent(this);
  card->hide();
  card->installEventFilter(this);
  cards_.insert(index, card);
  return card;
}

// Sizes are compared in logical pixels, so a 400 by 440 card still matches its 800 by 880 picture
// on a 2x screen. The layout is activated by hand because a hidden card may not have been laid out
// yet. The reference points into the hash, so use it before asking for another picture.
const QPixmap& HomeForYouStack::pictureOf(int index) {
  const QSize size(width(), int(cardHeight()));
  auto it = pictures_.find(index);
  if (it != pictures_.end() && it->deviceIndependentSize().toSize() == size) return it.value();
  QWidget* card = cardAt(index);
  card->resize(size);
  if (card->layout()) card->layout()->activate();
  return pictures_[index] = card->grab();
}

QList<HomeStackPlacement> HomeForYouStack::placements() const { return placeHomeStack(position_, count_, cardHeight()); }

// Null when there are no cards or the front one is not built yet.
QWidget* HomeForYouStack::frontCard() const {
  for (const HomeStackPlacement& p : placements())
    if (p.front) return cards_.value(p.index);
  return nullptr;
}

void HomeForYouStack::setPosition(qreal position) {
  position_ = position;
  place();
}

void HomeForYouStack::place() {
  const QList<HomeStackPlacement> placed = placements();
  QSet<int> live;
  QWidget* front = nullptr;
  for (const HomeStackPlacement& p : placed) {
    // The tolerance counts a position like 1.9999999 as having reached card 2. paintEvent() uses
    // the same test, so a card is shown either as a widget or as a picture, not both.
    if (p.index > position_ + 1e-6) continue;  // behind the front: painted from its picture
    QWidget* card = cardAt(p.index);
    card->setGeometry(0, int(std::round(p.dy)), width(), int(cardHeight()));
    card->setAttribute(Qt::WA_TransparentForMouseEvents, !p.front);
    // A card sliding away behind the front one takes no focus and is not read as shown.
    card->setProperty("outOfSight", !p.front);
    card->show();
    live.insert(p.index);
    if (p.front) front = card;
  }
  // Cards out of range are hidden but kept, so turning back needs no new build.
  for (auto it = cards_.begin(); it != cards_.end(); ++it)
    if (it.value() && !live.contains(it.key())) it.value()->hide();
  // There may be no live front card: at 1.6 the front is card 2, which is still drawn as a
  // picture.
  if (front) front->raise();
  update();
}

void HomeForYouStack::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const qreal w = width();
  const qreal h = cardHeight();
  const bool first = !paintedOnce_;
  paintedOnce_ = true;
  bool later = false;
  for (const HomeStackPlacement& placed : placements()) {
    if (placed.index <= position_ + 1e-6 || placed.opacity <= 0) continue;
    if (first && !pictures_.contains(placed.index)) {
      later = true;
      continue;
    }
    const QPixmap& picture = pictureOf(placed.index);
    // Scaling keeps the bottom centre in place. For a 400 by 440 card at scale 0.955 and dy 9, the
    // target is 382 wide from x 9, and runs from y 28.8 to 449, so 9 px show below the front card.
    const QRectF target((w - w * placed.scale) / 2, placed.dy + h * (1 - placed.scale), w * placed.scale, h * placed.scale);
    p.setOpacity(placed.opacity);
    p.drawPixmap(target, picture, QRectF(picture.rect()));
  }
  // The cards behind are drawn once this frame is on screen.
  if (later) QMetaObject::invokeMethod(this, qOverload<>(&QWidget::update), Qt::QueuedConnection);
}

void HomeForYouStack::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  pictures_.clear();
  place();
}

void HomeForYouStack::jumpTo(int index) {
  if (count_ == 0) return;
  motion_->stop();
  setPosition(std::clamp(index, 0, count_ - 1));
  settle();
}

void HomeForYouStack::animateTo(int index, Duration duration, Curve curve) {
  if (count_ == 0) return;
  index = std::clamp(index, 0, count_ - 1);
  if (homeStackReducedMotion()) {
    jumpTo(index);
    return;
  }
  // Starting from the current position lets a new move take over from an interrupted one without a
  // jump. Both ends are set before the value is reset, since the value handler reads them.
  from_ = position_;
  to_ = index;
  motion_->stop();
  motion_->setDuration(duration);
  motion_->setCurve(curve);
  motion_->setValue(0);
  motion_->forward();
}

void HomeForYouStack::next() { animateTo(index_ + 1, kSettle, Curves::easeOutCubic); }
void HomeForYouStack::previous() { animateTo(index_ - 1, kSettle, Curves::easeOutCubic); }

void HomeForYouStack::settle() {
  const int settled = count_ == 0 ? 0 : std::clamp(int(std::round(position_)), 0, count_ - 1);
  // The position and index are final before pageChanged goes out, so a listener reads the settled
  // state.
  position_ = settled;
  place();
  if (settled != index_) {
    index_ = settled;
    if (QAccessible::isActive()) {
      QAccessibleEvent changed(this, QAccessible::NameChanged);
      QAccessible::updateAccessibility(&changed);
    }
    emit pageChanged(index_);
  }
  keepTurning();
}

void HomeForYouStack::setTurnInterval(std::optional<Duration> interval) {
  interval_ = interval;
  // keepTurning() leaves an active timer alone, so without this cancel the old interval would run
  // to its end.
  timer_.cancel();
  keepTurning();
}

void HomeForYouStack::touch() {
  timer_.cancel();
  if (fader_->isAnimating() || fade_ < 1) {
    fader_->stop();
    fader_->setValue(1);
  // The cards behind are drawn from kept pictures: a theme that has settled takes new ones.
  connect(&ThemeAnimator::instance(), &ThemeAnimator::changed, this, [this] {
    if (ThemeAnimator::instance().isAnimating()) return;
    pictures_.clear();
    update();
  });
  }
  // Only the first touch emits touchedByUser, and touched_ is not reset afterwards.
  if (touched_) return;
  touched_ = true;
  emit touchedByUser();
}

void HomeForYouStack::keepTurning() {
  // The keyboard's focus on a card holds it as the pointer over it does: Enter acts on what is shown.
  const QWidget* focused = QApplication::focusWidget();
  const bool focusWithin = focused && (focused == this || isAncestorOf(focused));
  const bool should = isVisible() && count_ >= 2 && !touched_ && interval_ && !hovered_ && !focusWithin &&
                      windowActive_ &&
                      !homeStackReducedMotion() && !motion_->isAnimating() && !fader_->isAnimating();
  if (!should) {
    timer_.cancel();
    return;
  }
  // A running timer is kept, so repeated calls don't push the next turn back. An animated turn
  // ends in settle(), which calls here again for the next one.
  if (timer_.isActive()) return;
  QPointer<HomeForYouStack> self(this);
  timer_ = Clock::current().startTimer(*interval_, [self] {
    if (self) self->turnOver();
  });
}

void HomeForYouStack::turnOver() {
  if (count_ < 2) return;
  // With three cards, index 0 goes to 1 and 1 to 2, while 2 gives 0 and takes the fade instead of
  // sliding back through the deck.
  const int next = (index_ + 1) % count_;
  if (next != 0)
    animateTo(next, kTurn, Curves::easeInOut);
  else
    wrap();
}

// Only starts the fade out; the fader's dismissed handler does the jump and fades back in.
void HomeForYouStack::wrap() { fader_->reverse(); }

bool HomeForYouStack::eventFilter(QObject* watched, QEvent* event) {
  auto* card = qobject_cast<QWidget*>(watched);
  // The press is passed on so the card can still take a click. Moves are held back only once they
  // count as a drag.
  if (!card || card->parentWidget() != this) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton) beginDrag(mouse->globalPosition());
      break;
    }
    case QEvent::MouseMove:
      if (pressAt_) {
        dragTo(static_cast<QMouseEvent*>(event)->globalPosition());
        if (dragging_) return true;
      }
      break;
    case QEvent::MouseButtonRelease:
      if (pressAt_) {
        const bool dragged = dragging_;
        endDrag();
        if (dragged) return true;  // a drag is no tap on the card
      }
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void HomeForYouStack::beginDrag(const QPointF& at) {
  touch();
  pressAt_ = at;
  dragging_ = false;
  dragStartPosition_ = position_;
}

// Callers check pressAt_ first, as it is read here unchecked.
void HomeForYouStack::dragTo(const QPointF& at) {
  const qreal dy = at.y() - pressAt_->y();
  if (!dragging_ && std::abs(dy) < QApplication::startDragDistance()) return;
  if (!dragging_) {
    dragging_ = true;
    motion_->stop();
    dragStartPosition_ = position_;
    // Measuring from here, not from the press, avoids a jump by the drag threshold. With a height
    // of 440, moving up from y 290 to 70 adds half a page.
    dragFrom_ = at.y();
    emit dragStarted();
  }
  // Keeps the division valid when the stack is no taller than its peek strip.
  const qreal h = std::max<qreal>(1, cardHeight());
  setPosition(std::clamp(dragStartPosition_ - (at.y() - dragFrom_) / h, qreal(0), qreal(std::max(0, count_ - 1))));
}

void HomeForYouStack::endDrag() {
  const bool dragged = dragging_;
  pressAt_.reset();
  dragging_ = false;
  if (!dragged) return;
  const qreal moved = position_ - dragStartPosition_;
  const int start = int(std::round(dragStartPosition_));
  // A drag turns one page at most, however long. From page 2, stopping at 2.2 goes on to 3, while
  // 2.1 returns to 2.
  const int target = std::abs(moved) >= 0.15 ? start + (moved > 0 ? 1 : -1) : start;
  animateTo(target, kSettle, Curves::easeOutCubic);
}

void HomeForYouStack::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) beginDrag(event->globalPosition());
  event->accept();
}
void HomeForYouStack::mouseMoveEvent(QMouseEvent* event) {
  if (pressAt_) dragTo(event->globalPosition());
}
void HomeForYouStack::mouseReleaseEvent(QMouseEvent*) {
  if (pressAt_) endDrag();
}

void HomeForYouStack::wheelEvent(QWheelEvent* event) {
  touch();
  // Fine-grained wheels send small steps, so they are summed: three of -40 make one turn. Any
  // excess is dropped at the turn.
  wheel_ += event->angleDelta().y();
  if (wheel_ <= -120) {
    wheel_ = 0;
    next();
  } else if (wheel_ >= 120) {
    wheel_ = 0;
    previous();
  }
  event->accept();
}

void HomeForYouStack::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_PageDown:
      // Only the turning keys count as a touch; other keys go to the base class and leave the
      // timer alone.
      touch();
      next();
      break;
    case Qt::Key_Up:
    case Qt::Key_PageUp:
      touch();
      previous();
      break;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  event->accept();
}

void HomeForYouStack::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  hovered_ = true;
  keepTurning();
}

void HomeForYouStack::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  hovered_ = false;
  keepTurning();
}

void HomeForYouStack::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange) {
    windowActive_ = window() && window()->isActiveWindow();
    keepTurning();
  }
}

void HomeForYouStack::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  place();
  keepTurning();
}

void HomeForYouStack::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // showEvent() starts the timer again through keepTurning().
  timer_.cancel();
}

}  // namespace vemba
#include "moc_home_foryou_stack.cpp"
