#include "features/conversations/presentation/thread/thread_autoscroll.h"

#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "core/design/curves.h"
#include "core/ui/animation_controller.h"
#include "core/ui/virtual_list.h"

namespace vemba {

ThreadAutoscroll::ThreadAutoscroll(VirtualList* list, bool atStart, std::function<void()> onPlaced, QObject* parent)
    : QObject(parent),
      list_(list),
      atStart_(atStart),
      onPlaced_(std::move(onPlaced)),
      animation_(new AnimationController(Duration(kMoveMs), this)) {
  animation_->setCurve(&Curves::easeOutCubic);
  connect(animation_, &AnimationController::valueChanged, this, [this] {
    if (!list_) return;
    const qreal at = from_ + (to_ - from_) * animation_->curved();
    if (placing_) {
      // The row's top moves, wherever the row stands now: a long answer still being laid out grows below
      // its start while the move runs, and an offset taken at the start would land somewhere inside it.
      if (!list_->rowWidget(*placing_)) return;
      moveBy(at - list_->rowRect(*placing_).y());
      // Until the next step the row stays there: growing at the list's end, it would take its top up with
      // the end (every line on the way painted) only for the next step to bring it back.
      list_->holdRowTop(*placing_, static_cast<int>(std::lround(at)));
      return;
    }
    moving_ = true;
    list_->setOffset(static_cast<int>(std::lround(at)));
    moving_ = false;
  });
  connect(animation_, &AnimationController::statusChanged, this, [this](AnimationController::Status status) {
    if (status != AnimationController::Status::completed) return;
    endPlacing();
    scrollEnded();
  });
  QScrollBar* bar = list->verticalScrollBar();
  connect(bar, &QScrollBar::actionTriggered, this, [this](int action) { userAction(action); });
  connect(bar, &QScrollBar::sliderReleased, this, [this] { scrollEnded(); });
  connect(bar, &QScrollBar::valueChanged, this, [this] { updateAway(); });
  // The list sets a new range and then the value that keeps its place: asked between the two, a list
  // pinned to the newest end would be away for a moment and the jump button shown and hidden again.
  connect(
      bar, &QScrollBar::rangeChanged, this, [this] { updateAway(); }, Qt::QueuedConnection);
}

ThreadAutoscroll::~ThreadAutoscroll() = default;

bool ThreadAutoscroll::attached() const { return list_ && list_->isVisible() && list_->viewport()->height() > 0; }

bool ThreadAutoscroll::isAnimating() const { return animation_->isAnimating(); }

bool ThreadAutoscroll::awayFromLatest() const { return list_ && isAway(list_->offset()); }

void ThreadAutoscroll::afterFrame(std::function<void()> step) {
  // Behind the layout work of this turn, so the move measures the rows that show the change.
  QPointer<ThreadAutoscroll> self = this;
  Clock::current().startTimer(Duration(0), [self, step = std::move(step)] {
    if (self) step();
  });
}

void ThreadAutoscroll::follow(const MessageList& messages, bool skipActivity, const QString& tail) {
  int newest = messages.size() - 1;
  while (newest >= 0 && skipActivity && messages.at(newest).role == MessageRole::activity) --newest;
  if (newest < 0) return;
  const Message& last = messages.at(newest);
  const bool first = !newestId_;
  const bool arrived = !first && last.id != *newestId_;
  Signature signature{last.text, last.card, tail};
  const bool changed = arrived || !(signature == signature_);
  newestId_ = last.id;
  signature_ = std::move(signature);
  // The user's own message just sent: follow the newest end again.
  if (arrived && last.role == MessageRole::user && last.isLocal()) pinned_ = true;

  std::optional<QString> anchor;
  for (int i = newest - 1; i >= 0; --i) {
    if (messages.at(i).role != MessageRole::activity) {
      anchor = messages.at(i).id;
      break;
    }
  }
  const QString newestId = last.id;
  afterFrame([this, first, arrived, changed, anchor, newestId] {
    if (!attached()) return;
    if (first && atStart_) {
      pinned_ = false;
      placeAtStart();
    } else if (!first && changed) {
      if (!pinned_) {
        keepPlace();
      } else if (arrived) {
        placeNewest(newestId);
      } else {
        followEnd();
      }
    }
    anchorId_ = anchor;
    anchorBottom_ = anchor ? bottomOf(*anchor) : std::nullopt;
  });
}

std::optional<qreal> ThreadAutoscroll::bottomOf(const QString& id) const {
  if (!list_ || !list_->rowWidget(id)) return std::nullopt;
  const QRect rect = list_->rowRect(id);
  return static_cast<qreal>(rect.y() + rect.height());
}

void ThreadAutoscroll::keepPlace() {
  if (!anchorId_ || !anchorBottom_) return;
  const std::optional<qreal> now = bottomOf(*anchorId_);
  if (!now) return;
  const qreal delta = *now - *anchorBottom_;
  // Sub-pixel differences while text streams in are jitter, not movement.
  if (std::abs(delta) < 0.5) return;
  // The row moved down by delta: scroll the content up by as much.
  jumpTo(list_->offset() - delta);
}

void ThreadAutoscroll::toBottom() {
  if (list_ && list_->offset() > 0) animateTo(0);
}

void ThreadAutoscroll::followEnd() {
  // A move on its way (to the end, or a new answer's start to its line) goes on: restarted for each growth,
  // with pieces coming faster than its frames, it would never take a step. Its steps are measured from the
  // end or from the row, so growth on the way does not move its goal.
  if (animation_->isAnimating() && (placing_ || to_ == 0)) return;
  toBottom();
}

void ThreadAutoscroll::placeNewest(const QString& id) {
  if (!list_ || !list_->rowWidget(id)) {
    toBottom();
    return;
  }
  const qreal top = list_->rowRect(id).y();
  const qreal height = list_->viewport()->height();
  const qreal target = kNewestAt * height;
  if (target - top <= 1) {
    toBottom();
    return;
  }
  animation_->stop();
  // The list already stands at its oldest end: nowhere to move.
  if (list_->maxOffset() - list_->offset() < 0.5) {
    endPlacing();
    scrollEnded();
    return;
  }
  // The move animates the row's top into place. A start more than a screen away is brought to a screen
  // away at once: the text on the way would only flash past, and each screen of it is laid out to show.
  const qreal from = std::max(top, target - height);
  if (from > top) moveBy(from - top);
  placing_ = id;
  from_ = list_->rowRect(id).y();
  // Clamped as the offset would be: a row that cannot stand there goes as far as the list lets it.
  to_ = from_ + std::min<qreal>(target - from_, list_->maxOffset() - list_->offset());
  animation_->setValue(0);
  animation_->forward();
}

void ThreadAutoscroll::endPlacing() {
  placing_.reset();
  if (list_) list_->releaseRowTop();
}

void ThreadAutoscroll::moveBy(qreal delta) {
  const int by = static_cast<int>(std::lround(delta));
  if (!list_ || by == 0) return;
  moving_ = true;
  list_->setOffset(list_->offset() + by);
  moving_ = false;
}

void ThreadAutoscroll::placeAtStart() {
  if (!attached()) return;
  jumpTo(list_->maxOffset());
  if (list_->maxOffset() <= 0 && attempts_ < kStartRetries) {
    // Not laid out to its full height yet: try again after the next frame.
    ++attempts_;
    afterFrame([this] { placeAtStart(); });
    return;
  }
  if (placed_) return;
  placed_ = true;
  if (onPlaced_) onPlaced_();
}

void ThreadAutoscroll::jumpToLatest() {
  if (!attached()) return;
  pinned_ = true;
  toBottom();
}

void ThreadAutoscroll::reveal(const QString& messageId) {
  if (!attached()) return;
  if (!list_->rowWidget(messageId)) {
    toBottom();
    return;
  }
  // The row's top at the viewport's top.
  animateTo(list_->offset() - list_->rowRect(messageId).y());
}

void ThreadAutoscroll::animateTo(qreal offset) {
  if (!list_) return;
  endPlacing();
  from_ = list_->offset();
  to_ = std::clamp<qreal>(offset, 0, list_->maxOffset());
  animation_->stop();
  if (std::abs(to_ - from_) < 0.5) {
    scrollEnded();
    return;
  }
  animation_->setValue(0);
  animation_->forward();
}

void ThreadAutoscroll::jumpTo(qreal offset) {
  if (!list_) return;
  animation_->stop();
  endPlacing();
  moving_ = true;
  list_->setOffset(static_cast<int>(std::lround(offset)));
  moving_ = false;
  scrollEnded();
}

void ThreadAutoscroll::userAction(int action) {
  if (moving_ || !list_) return;
  animation_->stop();
  endPlacing();
  QScrollBar* bar = list_->verticalScrollBar();
  // The slider already stands where the action takes it; the value follows after this signal.
  const int next = list_->isReversed() ? bar->maximum() - bar->sliderPosition() : bar->sliderPosition();
  if (next > list_->offset()) pinned_ = false;                               // towards older messages
  if (action == QAbstractSlider::SliderMove && bar->isSliderDown()) return;  // ends at the release
  settle_ = Clock::current().startTimer(kScrollSettle, [this] { scrollEnded(); });
}

void ThreadAutoscroll::scrollEnded() {
  if (!list_) return;
  pinned_ = pinsAt(list_->offset());
}

void ThreadAutoscroll::updateAway() {
  const bool away = awayFromLatest();
  if (away == away_) return;
  away_ = away;
  emit awayChanged(away);
}

}  // namespace vemba
#include "moc_thread_autoscroll.cpp"
