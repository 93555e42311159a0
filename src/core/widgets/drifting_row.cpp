#include "core/widgets/drifting_row.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

#include "core/design/theme_animator.h"
#include "core/ui/accessibility.h"
#include "core/ui/animation_controller.h"

namespace vemba {
namespace {

// Items built past each edge, so a drift or a short drag never shows a gap.
constexpr qreal kMargin = 120;

}  // namespace

DriftingRow::DriftingRow(int count, ItemBuilder builder, Options options, QWidget* parent)
    : QWidget(parent), count_(count), builder_(std::move(builder)), options_(options), offset_(-options.leadIn) {
  setObjectName(QStringLiteral("drifting-row"));
  // A screen reader reads each item once, in its first copy.
  setReadsOnlyUnhiddenChildren(this);
  // The row scrolls a focused item into view (eventFilter): Tab may land on one drifted out of sight.
  setProperty("bringsFocusIntoView", true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(&ThemeAnimator::instance(), &ThemeAnimator::changed, this, &DriftingRow::refreshPicture);
  fill();
}

DriftingRow::~DriftingRow() {
  ticker_.cancel();
  resume_.cancel();
}

void DriftingRow::setCount(int count, ItemBuilder builder) {
  count_ = count;
  builder_ = std::move(builder);
  clear();
  offset_ = -options_.leadIn;
  fill();
  sync();
}

namespace {
const char* const kOwnFocus = "driftingRowOwnFocus";

void takesFocus(QWidget* w, bool visited) {
  w->setFocusPolicy(visited ? Qt::FocusPolicy(w->property(kOwnFocus).toInt()) : Qt::NoFocus);
}
}  // namespace

void DriftingRow::keepOnePass() {
  if (!focused_) {
    // The first copy whose item shows right of what covers the left edge.
    for (const auto& p : items_)
      if (p.x - offset_ + p.width > options_.coveredLeft) {
        pass_ = p.position;
        break;
      }
  }
  for (const auto& p : items_) {
    const bool visited = p.position >= pass_ && p.position < pass_ + count_;
    setAccessibleHidden(p.widget, !visited);
    takesFocus(p.widget, visited);
    for (QWidget* child : p.widget->findChildren<QWidget*>()) takesFocus(child, visited);
  }
}

QWidget* DriftingRow::build(qint64 position) {
  QWidget* w = builder_(indexAt(position, count_), firstPassAt(position, count_), this);
  if (!w) w = new QWidget(this);
  w->setParent(this);
  refreshPicture();
  // A press on any item holds the row, and the row sees what changes an item's look.
  w->installEventFilter(this);
  for (QWidget* child : w->findChildren<QWidget*>()) child->installEventFilter(this);
  // The focus an item and its parts take when theirs is the copy Tab visits (keepOnePass).
  w->setProperty(kOwnFocus, int(w->focusPolicy()));
  for (QWidget* child : w->findChildren<QWidget*>()) child->setProperty(kOwnFocus, int(child->focusPolicy()));
  w->show();
  return w;
}

int DriftingRow::widthOf(QWidget* item) {
  // An item without a width still takes room, so filling the view always ends.
  return std::max(1, item->sizeHint().width());
}

void DriftingRow::clear() {
  for (auto& p : items_) delete p.widget;
  items_.clear();
  refreshPicture();
}

void DriftingRow::refreshPicture() {
  pictureStale_ = true;
  update();
}

void DriftingRow::makePicture(qreal dpr) {
  const qreal left = items_.front().x;
  const qreal right = items_.back().x + items_.back().width;
  QPixmap picture(QSize(int(std::ceil((right - left) * dpr)), int(std::ceil(height() * dpr))));
  picture.setDevicePixelRatio(dpr);
  picture.fill(Qt::transparent);
  drawingItems_ = true;
  for (const auto& p : items_)
    p.widget->render(&picture, QPoint(int(p.x - left), p.widget->y()), QRegion(), QWidget::DrawChildren);
  drawingItems_ = false;
  picture_ = std::move(picture);
  pictureX_ = left;
  pictureStale_ = false;
}

void DriftingRow::paintEvent(QPaintEvent*) {
  if (!options_.pictured || items_.empty() || width() <= 0 || height() <= 0) return;
  QPainter painter(this);
  // The density of what is painted on (a screen's, or a picture's when the row is rendered into one).
  const qreal dpr = std::max<qreal>(1, painter.deviceTransform().m11());
  if (pictureStale_ || picture_.isNull() || picture_.devicePixelRatio() != dpr ||
      picture_.height() != int(std::ceil(height() * dpr)))
    makePicture(dpr);
  // Items sit at whole logical pixels (place()); the picture moves with them.
  painter.drawPixmap(QPointF(qRound(pictureX_ - offset_), 0), picture_);
}

void DriftingRow::fill() {
  if (count_ < 1) {
    clear();
    return;
  }
  // It drifts leftwards: what lies left of the view is needed only once it has moved (a drag back).
  const qreal left = offset_ - (moved_ ? kMargin : 0), right = offset_ + width() + kMargin;
  if (items_.empty()) {
    QWidget* w = build(0);
    items_.push_back({0, 0, widthOf(w), w});
  }
  while (items_.back().x + items_.back().width + options_.gap < right) {
    const Placed& last = items_.back();
    QWidget* w = build(last.position + 1);
    items_.push_back({last.position + 1, last.x + last.width + options_.gap, widthOf(w), w});
  }
  // The gap before the first item shows nothing of the one before it.
  while (items_.front().x - options_.gap > left) {
    const Placed& first = items_.front();
    QWidget* w = build(first.position - 1);
    const int width = widthOf(w);
    items_.push_front({first.position - 1, first.x - options_.gap - width, width, w});
  }
  // Items well out of view go; they are built again when they come back.
  while (items_.size() > 1 && items_.front().x + items_.front().width < left - kMargin) {
    delete items_.front().widget;
    items_.pop_front();
    refreshPicture();
  }
  while (items_.size() > 1 && items_.back().x > right + kMargin) {
    delete items_.back().widget;
    items_.pop_back();
    refreshPicture();
  }
  int tallest = 0;
  for (const auto& p : items_) tallest = std::max(tallest, p.widget->sizeHint().height());
  if (tallest != rowHeight_) {
    rowHeight_ = tallest;
    updateGeometry();
  }
  place();
  keepOnePass();
}

void DriftingRow::place() {
  const int h = height() - 2 * options_.padding;
  for (const auto& p : items_)
    p.widget->setGeometry(qRound(p.x - offset_), options_.padding, p.width, std::max(h, p.widget->sizeHint().height()));
}

QSize DriftingRow::sizeHint() const { return {240, rowHeight_ + 2 * options_.padding}; }

void DriftingRow::scrollBy(qreal dx) {
  offset_ += dx;
  moved_ = true;
  fill();
}

void DriftingRow::tick(Duration elapsed) {
  const auto delta = elapsed - lastTick_;
  lastTick_ = elapsed;
  scrollBy(qreal(delta.count()) * options_.speed / 1000.0);
}

QList<qint64> DriftingRow::builtPositions() const {
  QList<qint64> out;
  for (const auto& p : items_) out.append(p.position);
  return out;
}

QWidget* DriftingRow::itemAt(qint64 position) const {
  for (const auto& p : items_)
    if (p.position == position) return p.widget;
  return nullptr;
}

void DriftingRow::sync() {
  const bool run = !held_ && count_ >= 1 && !Motion::reduceMotion() && isVisible();
  if (run && !ticker_.isActive()) {
    lastTick_ = Duration(0);
    tickerStart_ = Clock::current().now();
    ticker_ = Clock::current().startPeriodic(Motion::frameInterval,
                                             [this] { tick(Duration(tickerStart_.msecsTo(Clock::current().now()))); });
  } else if (!run && ticker_.isActive()) {
    ticker_.cancel();
  }
}

void DriftingRow::syncMotion() { sync(); }

void DriftingRow::hold() {
  resume_.cancel();
  if (!held_) {
    held_ = true;
    sync();
  }
}

void DriftingRow::letGo() {
  resume_.cancel();
  resume_ = Clock::current().startTimer(options_.resumeDelay, [this] {
    if (hovered_ || focused_) return;  // the pointer still rests on it, or the focus: leaving lets go again
    held_ = false;
    sync();
  });
}

void DriftingRow::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  hovered_ = true;
  hold();
}

void DriftingRow::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  hovered_ = false;
  letGo();
}

void DriftingRow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  refreshPicture();
  fill();
}

void DriftingRow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  sync();
}

void DriftingRow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  sync();
}

void DriftingRow::mousePressEvent(QMouseEvent* event) {
  hold();
  dragging_ = event->button() == Qt::LeftButton;
  dragX_ = event->position().x();
}

void DriftingRow::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  scrollBy(dragX_ - event->position().x());
  dragX_ = event->position().x();
}

void DriftingRow::mouseReleaseEvent(QMouseEvent*) {
  dragging_ = false;
  letGo();
}

void DriftingRow::wheelEvent(QWheelEvent* event) {
  // A wheel or touchpad scroll moves the row by hand, and holds it until a while after it stops.
  const QPoint d = event->pixelDelta().isNull() ? event->angleDelta() / 2 : event->pixelDelta();
  hold();
  scrollBy(-(d.x() != 0 ? d.x() : d.y()));
  letGo();
  event->accept();
}

void DriftingRow::bringIntoView(const QWidget* widget) {
  for (const auto& p : items_) {
    if (p.widget != widget && !p.widget->isAncestorOf(widget)) continue;
    const qreal left = p.x - offset_;
    const qreal right = left + std::max(p.width, p.widget->width());
    const qreal shownLeft = options_.coveredLeft;
    const qreal shownRight = width() - options_.coveredRight;
    if (left < shownLeft)
      scrollBy(left - shownLeft);
    else if (right > shownRight)
      scrollBy(std::min(right - shownRight, left - shownLeft));
    return;
  }
}

bool DriftingRow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
    focused_ = event->type() == QEvent::FocusIn;
    if (focused_) {
      // A pill reached from the keyboard stays still and whole on screen while it has the focus.
      hold();
      if (auto* widget = qobject_cast<QWidget*>(watched)) bringIntoView(widget);
    } else {
      letGo();
    }
  }
  switch (event->type()) {
    case QEvent::Paint:
      // On screen the row's picture stands for the items.
      if (options_.pictured && !drawingItems_) return true;
      break;
    // Items keep their own clicks; the row only notices the press and the release.
    case QEvent::MouseButtonPress:
      hold();
      refreshPicture();
      break;
    case QEvent::MouseButtonRelease:
      letGo();
      refreshPicture();
      break;
    // What may change how an item looks.
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::EnabledChange:
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
      refreshPicture();
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace vemba
#include "moc_drifting_row.cpp"
