/*
 * Widgets that make up the look of a browser run: its clock, its state mark, and the frame box
 * with its rounded corners. They take new inputs through setters and look up the palette when
 * painting, so a repaint picks up the current colours. The clock derives its time from a stored
 * base and start moment, and its timer merely asks for repaints. The mark and the frame box swap
 * child widgets as their state changes. In the frame box place() must run after such a swap, since
 * it sets both position and stacking order.
 */
#include "features/tasks/run/run_views.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

#include "core/design/app_palette.h"
#include "core/design/icons.h"
#include "core/ui/accessibility.h"
#include "core/widgets/live_badge.h"
#include "core/widgets/pulsing_dot.h"
#include "core/widgets/vemba_loader.h"
#include "core/widgets/vemba_mascot.h"
#include "core/widgets/waiting_dots.h"
#include "features/browser/presentation/vemba_frame_image.h"

namespace vemba {

using std::chrono::milliseconds;

// ---- RunClock

RunClock::RunClock(milliseconds elapsed, bool running, QFont font, ColorRole color, QWidget* parent)
    : QWidget(parent), elapsed_(elapsed), running_(running), base_(elapsed), baseAt_(Clock::current().now()),
      font_(std::move(font)), color_(std::move(color)) {
  setObjectName(QStringLiteral("run-clock"));
  // This Qt cannot ask for tabular figures: the size hint is that of a wide label, so the row stays still.
  if (running_) startTicking();
}

// The ticker's callback holds `this`, so it must not outlive the clock.
RunClock::~RunClock() { ticker_.cancel(); }

void RunClock::startTicking() {
  // Cancelling first keeps a single timer however often this is called.
  ticker_.cancel();
  ticker_ = Clock::current().startPeriodic(Duration(1000), [this] {
    setAccessibleName(text());
    update();
  });
}

// Measured from baseAt_ rather than by counting ticks, so a late tick loses no time: a base of 5 s
// set 3 s ago reads 8 s.
milliseconds RunClock::shown() const {
  if (!running_) return base_;
  return base_ + milliseconds(baseAt_.msecsTo(Clock::current().now()));
}

void RunClock::setInputs(milliseconds elapsed, bool running) {
  // Compared with the last inputs given, not with the time on show, so repeating the same elapsed
  // time doesn't disturb a running clock.
  if (elapsed == elapsed_ && running == running_) return;
  // shown() depends on base_, baseAt_ and running_, so it is read before they change. With 12 s on
  // show, a new 10 s keeps 12 s and a new 15 s jumps to 15 s. When the run ends, the time counted
  // so far is kept the same way.
  base_ = std::max(shown(), elapsed);
  baseAt_ = Clock::current().now();
  elapsed_ = elapsed;
  running_ = running;
  ticker_.cancel();
  if (running_) startTicking();
  updateGeometry();
  update();
}

// Unlike setInputs() this takes `elapsed` as it is, so the time on show can drop.
void RunClock::restart(milliseconds elapsed, bool running) {
  elapsed_ = elapsed;
  running_ = running;
  base_ = elapsed;
  baseAt_ = Clock::current().now();
  ticker_.cancel();
  if (running_) startTicking();
  update();
}

QString RunClock::label(milliseconds duration) {
  // Parts of a second are cut off, not rounded: 59,999 ms reads 0:59. For 3,661,900 ms s is 3661,
  // giving h 1, m 1 and x 1, so 1:01:01.
  const qint64 s = std::max<qint64>(0, std::chrono::duration_cast<std::chrono::seconds>(duration).count());
  const qint64 h = s / 3600, m = (s % 3600) / 60, x = s % 60;
  const QString two = QString::number(x).rightJustified(2, u'0');
  if (h == 0) return QString::number(m) + u':' + two;
  return QString::number(h) + u':' + QString::number(m).rightJustified(2, u'0') + u':' + two;
}

QSize RunClock::sizeHint() const {
  const QFontMetrics metrics(font_);
  // Measured for at least 600,000 ms, which reads 10:00, so the hint has the same width from 0:00
  // up to there.
  return QSize(metrics.horizontalAdvance(label(std::max(shown(), milliseconds(600000)))) + 2, metrics.height());
}

void RunClock::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(font_);
  p.setPen(color_(AppPalette::of(this)));
  p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
}

// ---- TaskStateMark

TaskStateMark::TaskStateMark(BrowseState state, QWidget* parent) : QWidget(parent), state_(state) {
  setFixedSize(16, 16);
  setObjectName(QStringLiteral("task-state-mark"));
  setState(state);
}

void TaskStateMark::setState(BrowseState state) {
  // The constructor has already stored the state when it calls this, so comparing states alone
  // would leave a working mark without its dot. Marks without a child pass through and are simply
  // repainted.
  if (animated_ && state == state_) return;
  state_ = state;
  delete animated_;
  animated_ = nullptr;
  if (state == BrowseState::working)
    animated_ = new PulsingDot(role(&AppPalette::clay), 6, Duration(0), Duration(1300), this);
  else if (state == BrowseState::stopping)
    animated_ = new VembaLoader(16, role(&AppPalette::muted), this);
  if (animated_) {
    const QSize size = animated_->sizeHint();
    animated_->setGeometry((16 - size.width()) / 2, (16 - size.height()) / 2, size.width(), size.height());
    // A child added to a parent already on screen stays hidden until shown.
    animated_->show();
  }
  setAccessibleName(browseStateLabel(state));
  update();
}

void TaskStateMark::paintEvent(QPaintEvent*) {
  // The child paints the working and stopping states itself.
  if (animated_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppPalette& palette = AppPalette::of(this);
  const QRectF box(0, 0, 16, 16);
  switch (state_) {
    case BrowseState::waiting: drawIcon(p, box, QStringLiteral("pause_circle_outline"), palette.clay); break;
    case BrowseState::done: drawIcon(p, box, QStringLiteral("check"), palette.success); break;
    case BrowseState::failed: drawIcon(p, box, QStringLiteral("warning_amber"), palette.muted); break;
    case BrowseState::noReply: drawIcon(p, box, QStringLiteral("schedule"), palette.muted); break;
    case BrowseState::stopped:
      p.setPen(Qt::NoPen);
      p.setBrush(palette.muted);
      p.drawEllipse(QRectF(5, 5, 6, 6));
      break;
    default: break;
  }
}

// ---- RoundCorners

RoundCorners::RoundCorners(qreal radius, ColorRole behind, QWidget* parent)
    : QWidget(parent), radius_(radius), behind_(std::move(behind)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  // The parent must not be null. Its resize events are followed here, since no layout places this
  // overlay.
  parent->installEventFilter(this);
  setGeometry(parent->rect());
}

bool RoundCorners::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
    // The filter runs before the parent handles its own resize. In BrowserFrameView the corners
    // thus cover the badge for a moment, until place() raises it again.
    raise();
  }
  return QWidget::eventFilter(watched, event);
}

void RoundCorners::paintEvent(QPaintEvent* event) {
  const int side = static_cast<int>(std::ceil(radius_));
  // Most repaints are a new picture under the middle: nothing of the corners to paint.
  QRegion corners;
  for (const QPoint& at : {QPoint(0, 0), QPoint(width() - side, 0), QPoint(0, height() - side),
                           QPoint(width() - side, height() - side)})
    corners += QRect(at, QSize(side, side));
  if (!event->region().intersects(corners)) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setClipRegion(corners);
  QPainterPath outside;
  // With odd-even filling the rounded rectangle is a hole in the outer one, which leaves just the
  // slivers outside the rounding.
  outside.setFillRule(Qt::OddEvenFill);
  outside.addRect(QRectF(rect()));
  outside.addRoundedRect(QRectF(rect()), radius_, radius_);
  p.fillPath(outside, behind_(AppPalette::of(this)));
}

// ---- BrowserFrameView

int frameHeight(BrowserFrameSize size) { return size == BrowserFrameSize::thumb ? 112 : 176; }

BrowserFrameView::BrowserFrameView(Container& container, std::optional<BrowserFrame> frame, BrowserFrameSize size,
                                   bool live, QWidget* parent)
    : QWidget(parent), container_(container), size_(size), live_(!live),
      corners_(new RoundCorners(kRadius, role(&AppPalette::card), this)) {
  setObjectName(QStringLiteral("browser-frame"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  show(frame, size, live);
}

void BrowserFrameView::show(const std::optional<BrowserFrame>& frame, BrowserFrameSize size, bool live) {
  // The first call, a frame appearing or going away, and a change of `live` make new content. One
  // frame following another keeps its image widget.
  const bool rebuild = frame.has_value() != hadFrame_ || live != live_ || !content_;
  frame_ = frame;
  size_ = size;
  if (rebuild) {
    delete content_;
    if (frame)
      content_ = new VembaFrameImage(container_, *frame, FrameWidth::screen, VembaFrameImage::Fit::width, this);
    else if (live)
      content_ = new VembaMascot(VembaPose::browsing, 64, true, this);
    else
      content_ = new WaitingDots(this);
    content_->show();
  } else if (frame) {
    // The cast holds because no rebuild with a frame means the last call had one too, so content_
    // is a VembaFrameImage.
    static_cast<VembaFrameImage*>(content_)->setFrame(*frame);
  }
  hadFrame_ = frame.has_value();
  if (live != live_ || !badge_) {
    delete badge_;
    badge_ = live ? new LiveBadge(this) : nullptr;
    if (badge_) badge_->show();
  }
  // Stored after both comparisons above have used the old value.
  live_ = live;
  setFixedHeight(frameHeight(size));
  setAccessibleRole(this, QAccessible::Graphic, frame ? QStringLiteral("Page in Vemba’s browser") : QString());
  place();
}

QSize BrowserFrameView::sizeHint() const { return QSize(320, frameHeight(size_)); }

void BrowserFrameView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void BrowserFrameView::place() {
  if (content_) {
    if (frame_) {
      content_->setGeometry(rect());
    } else {
      // A picture fills the box, while other content is centred at its own size: 64 by 64 in a box
      // of 320 by 176 lands at 128, 56.
      const QSize s = content_->sizeHint();
      content_->setGeometry((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height());
    }
  }
  if (badge_) {
    const QSize s = badge_->sizeHint();
    badge_->setGeometry(width() - 8 - s.width(), 8, s.width(), s.height());
    badge_->raise();
  }
  // The badge stands over the corners, which stand over the frame.
  corners_->raise();
  if (badge_) badge_->raise();
}

void BrowserFrameView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
  p.fillPath(path, AppPalette::of(this).sunken);
}

}  // namespace vemba
#include "moc_run_views.cpp"
