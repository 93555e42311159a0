/*
 * Lays out a long run of rows, down or on its side, with widgets only for those near the viewport.
 * Row sizes start as an estimate and are replaced once a row has a widget to measure; tops_ holds
 * the running sums from which positions are searched. Changes of rows, scrolling, resizing and
 * layout requests all end in sync, which releases far rows, fills and measures near ones and
 * places them. heights_, measuredAt_ and live_ share the row index and must change size together,
 * while liveRows_ lists the indexes that have a widget.
 */
#include "core/ui/virtual_column.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QHash>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace vemba {

namespace {
// Hidden widgets kept for rows that scroll in; more than this are deleted.
constexpr int kColumnPool = 48;
// Before the column knows the viewport it sits in, rows get widgets for this much of its top.
constexpr int kUnplacedReach = 1200;
}  // namespace

VirtualColumn::VirtualColumn(QWidget* parent) : QWidget(parent) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  // tops_ has one entry more than there are rows, the end of the last one, so an empty column
  // holds a single 0.
  tops_.push_back(0);
  attach();
}

VirtualColumn::~VirtualColumn() = default;

void VirtualColumn::setRows(Create create, Update update) {
  create_ = std::move(create);
  update_ = std::move(update);
}

void VirtualColumn::setCount(int count) {
  count = std::max(0, count);
  // Keys given earlier no longer describe the rows once only a count is known.
  keys_.clear();
  // Surplus rows are released while live_ still has their slots, as release writes to the slot.
  for (int i = count; i < this->count(); ++i) release(i);
  heights_.resize(static_cast<std::size_t>(count), estimate_);
  // Rows that stay keep their last height as a better guess than the estimate, but -1 makes sync
  // measure them again.
  measuredAt_.assign(static_cast<std::size_t>(count), -1);
  live_.resize(static_cast<std::size_t>(count), nullptr);
  liveRows_.removeIf([count](int i) { return i >= count; });
  // Rows that stay may carry new data.
  for (int i : liveRows_) {
    if (update_) {
      update_(live_[static_cast<std::size_t>(i)], i);
    } else {
      release(i);
    }
  }
  recomputeTops();
  sync();
}

// Matches rows by key, so a row that moves takes its widget and height along. Going from A, B, C
// to B, C, D, the widget of B goes from row 1 to row 0, A's is pooled or deleted, and D starts at
// the estimate.
void VirtualColumn::setKeys(const QStringList& keys) {
  struct Kept {
    QWidget* widget;
    int height;
  };
  QHash<QString, Kept> old;
  for (int i = 0; i < count() && i < keys_.size(); ++i)
    old.insert(keys_.at(i), {std::exchange(live_[static_cast<std::size_t>(i)], nullptr), heights_[static_cast<std::size_t>(i)]});
  liveRows_.clear();
  const int n = static_cast<int>(keys.size());
  heights_.assign(static_cast<std::size_t>(n), estimate_);
  measuredAt_.assign(static_cast<std::size_t>(n), -1);
  live_.assign(static_cast<std::size_t>(n), nullptr);
  for (int i = 0; i < n; ++i) {
    auto found = old.find(keys.at(i));
    if (found == old.end()) continue;
    // The height is kept also for a row without a widget, so the rows below it do not jump just
    // because it is out of view.
    heights_[static_cast<std::size_t>(i)] = found->height;
    if (QWidget* widget = found->widget) {
      live_[static_cast<std::size_t>(i)] = widget;
      liveRows_.append(i);
      if (update_) update_(widget, i);
    }
    // What is left in the map after the loop are the rows that are gone.
    old.erase(found);
  }
  keys_ = keys;
  for (const Kept& gone : old) {
    if (!gone.widget) continue;
    gone.widget->hide();
    if (update_ && pooling_ && pool_.size() < kColumnPool) {
      pool_.append(gone.widget);
    } else {
      gone.widget->deleteLater();
    }
  }
  recomputeTops();
  sync();
}

// Applies to rows added from now on; heights already held do not change.
void VirtualColumn::setEstimatedRowHeight(int height) { estimate_ = std::max(1, height); }

void VirtualColumn::setOrientation(Qt::Orientation orientation) {
  orientation_ = orientation;
  // On its side the row is as wide as its items (a scroll area never squeezes it) and as tall as given.
  QSizePolicy policy = horizontal() ? QSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred)
                                    : QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(!horizontal());
  setSizePolicy(policy);
  // The orientation decides which scroll bar to listen to, so the connection is made anew.
  attach();
}

void VirtualColumn::setSpacing(int spacing) {
  spacing_ = std::max(0, spacing);
  recomputeTops();
  sync();
}

void VirtualColumn::setDivider(Fill divider) {
  divider_ = std::move(divider);
  update();
}

QWidget* VirtualColumn::rowWidget(int index) const {
  if (index < 0 || index >= count()) return nullptr;
  return live_[static_cast<std::size_t>(index)];
}

int VirtualColumn::liveRowCount() const { return static_cast<int>(liveRows_.size()); }

// Offsets and sizes run along the scrolling direction: tops and heights in a column, left edges
// and widths when the row lies on its side.
QRect VirtualColumn::rowRect(int index) const {
  if (index < 0 || index >= count()) return {};
  const int top = tops_[static_cast<std::size_t>(index)];
  const int size = heights_[static_cast<std::size_t>(index)];
  return horizontal() ? QRect(top, 0, size, height()) : QRect(0, top, width(), size);
}

// Each running sum includes the gap after its row, so the last gap is taken off. Rows of 40 and 60
// with a spacing of 10 give tops 0, 50 and 120, and a total of 110.
int VirtualColumn::total() const { return count() == 0 ? 0 : tops_.back() - spacing_; }

int VirtualColumn::heightForWidth(int) const { return horizontal() ? -1 : total(); }

QSize VirtualColumn::sizeHint() const { return horizontal() ? QSize(total(), across_) : QSize(320, total()); }

QSize VirtualColumn::minimumSizeHint() const { return horizontal() ? QSize(total(), 0) : QSize(0, 0); }

// Returns the size along the scrolling direction, never below 1. Polishing comes first because a
// style can change the size hints. A row whose heightForWidth gives a negative answer falls back
// to its size hint.
int VirtualColumn::measure(QWidget* row, int width) const {
  row->ensurePolished();
  if (horizontal()) return std::min(std::max({1, row->sizeHint().width(), row->minimumWidth()}), row->maximumWidth());
  int h = row->hasHeightForWidth() ? row->heightForWidth(width) : -1;
  if (h < 0) h = row->sizeHint().height();
  return std::max({1, h, row->minimumHeight()});
}

// Reads tops_ and heights_, so it has to run after recomputeTops for the current heights.
void VirtualColumn::place(QWidget* row, int index, int width) {
  const int top = tops_[static_cast<std::size_t>(index)];
  const int size = heights_[static_cast<std::size_t>(index)];
  if (!horizontal()) {
    row->setGeometry(0, top, width, size);
    return;
  }
  // Centred across, at its own height where the row is taller.
  const int h = std::min(height(), std::max(1, row->sizeHint().height()));
  row->setGeometry(top, (height() - h) / 2, size, h);
}

void VirtualColumn::recomputeTops() {
  tops_.resize(heights_.size() + 1);
  int y = 0;
  for (std::size_t i = 0; i < heights_.size(); ++i) {
    tops_[i] = y;
    y += heights_[i] + spacing_;
  }
  tops_[heights_.size()] = y;
}

// Finds the nearest enclosing scroll area. It runs again on each show and parent change, so the
// old connections and filter are removed first; otherwise one scroll step would call sync several
// times.
void VirtualColumn::attach() {
  QAbstractScrollArea* found = nullptr;
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
      found = area;
      break;
    }
  }
  if (area_) {
    disconnect(area_->verticalScrollBar(), nullptr, this, nullptr);
    disconnect(area_->horizontalScrollBar(), nullptr, this, nullptr);
    area_->viewport()->removeEventFilter(this);
  }
  area_ = found;
  if (!area_) return;
  // The page moves this column when it scrolls: the rows coming into view get widgets before the frame.
  QScrollBar* bar = horizontal() ? area_->horizontalScrollBar() : area_->verticalScrollBar();
  connect(bar, &QScrollBar::valueChanged, this, [this] { sync(); });
  area_->viewport()->installEventFilter(this);
}

// The stretch of the column, in its own coordinates, that should have widgets. A column with no
// more than wholeUpTo_ rows gets all of them.
QRect VirtualColumn::wanted() const {
  QRect range;
  if (count() <= wholeUpTo_) {
    range = QRect(0, -1, width(), total() + 2);
  } else if (!area_ || !area_->viewport()->isAncestorOf(this) || !isVisible()) {
    range = QRect(0, -overscan_, width(), kUnplacedReach + 2 * overscan_);
  } else {
    const QWidget* viewport = area_->viewport();
    // Mapping from the viewport needs it to be an ancestor, which the branch above has made sure
    // of. Scrolled down by 500 in a viewport 300 high, a column at the top of the page sees 500 to
    // 799; an overscan of 200 widens that to 300 to 999.
    const QPoint topLeft = mapFrom(viewport, QPoint(0, 0));
    const QRect seen(topLeft, viewport->size());
    // Laid on its side: the range along the row, given as a column's so the search stays one.
    range = horizontal() ? QRect(0, seen.left(), seen.height(), seen.width()) : seen;
    range.adjust(0, -overscan_, 0, overscan_);
  }
  return range;
}

// Gathers several requests into one sync on the next event loop pass. The queued call is bound to
// this object, so Qt drops it when the column is destroyed.
void VirtualColumn::schedule() {
  if (pending_) return;
  pending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared first, so a request made during sync can queue another run.
        pending_ = false;
        sync();
      },
      Qt::QueuedConnection);
}

// Takes the widget off its row. It is pooled only when update_ exists, since without that a used
// widget could not be given another row's data.
void VirtualColumn::release(int index) {
  QWidget*& slot = live_[static_cast<std::size_t>(index)];
  QWidget* widget = std::exchange(slot, nullptr);
  liveRows_.removeOne(index);
  if (!widget) return;
  widget->hide();
  if (update_ && pooling_ && pool_.size() < kColumnPool) {
    pool_.append(widget);
  } else {
    widget->deleteLater();  // it may be the sender of the event that changed the list
  }
}

void VirtualColumn::sync() {
  // Creating, showing or resizing rows can lead back here, and the flag stops that nested run.
  // Without a width there is nothing to measure against yet.
  if (syncing_ || width() <= 0) return;
  syncing_ = true;
  const int width = this->width();
  // A row's items are measured once: their width does not follow the row's.
  const int measuredFor = horizontal() ? 0 : width;
  const int n = count();
  // Measuring can change heights, which moves the rows and so changes which ones are in range.
  // Each pass looks again with the new tops, and the limit of four ends the work even if heights
  // keep changing.
  for (int pass = 0; pass < 4; ++pass) {
    const QRect range = wanted();
    const auto end = tops_.begin() + n;
    // The last row starting at or before the top of the range. With tops 0 and 50, a range from 60
    // finds index 2 and steps back to row 1; a range from -200 gives -1, which the next line
    // raises to 0.
    int first = static_cast<int>(std::upper_bound(tops_.begin(), end, range.top()) - tops_.begin()) - 1;
    first = std::max(0, first);
    // Scrolled past the whole column: no row of it is near the viewport.
    if (first < n && tops_[std::size_t(first)] + heights_[std::size_t(first)] < range.top()) ++first;
    int last = first;
    while (last < n && tops_[static_cast<std::size_t>(last)] <= range.bottom()) ++last;
    // Loops over a copy, because release removes indexes from liveRows_.
    for (int i : QList<int>(liveRows_))
      if (i < first || i >= last) release(i);
    bool changed = false;
    for (int i = first; i < last; ++i) {
      QWidget*& slot = live_[static_cast<std::size_t>(i)];
      if (!slot) {
        QWidget* widget = nullptr;
        // Hidden widgets from the pool are used up before a new one is created; update_ then gives
        // either kind the data of its row.
        if (update_ && pooling_ && !pool_.isEmpty()) {
          widget = pool_.takeLast();
        } else if (create_) {
          widget = create_(i, this);
          // A row the callback declines to build keeps its estimated height and an empty slot, and
          // is asked for again on the next pass.
          if (!widget) continue;
          if (widget->parentWidget() != this) widget->setParent(this);
          widget->installEventFilter(this);
        } else {
          continue;
        }
        if (update_) update_(widget, i);
        slot = widget;
        liveRows_.append(i);
        measuredAt_[static_cast<std::size_t>(i)] = -1;
      }
      // A row already measured for this width is skipped, which keeps scrolling cheap; a new width
      // makes the values differ and measures it again.
      if (measuredAt_[static_cast<std::size_t>(i)] == measuredFor) continue;
      const int h = measure(slot, width);
      if (horizontal()) across_ = std::max(across_, slot->sizeHint().height());
      measuredAt_[static_cast<std::size_t>(i)] = measuredFor;
      if (h != heights_[static_cast<std::size_t>(i)]) {
        heights_[static_cast<std::size_t>(i)] = h;
        changed = true;
      }
    }
    if (!changed) break;
    // Also runs after the last pass, so the placing below works with tops that match the heights.
    recomputeTops();
  }
  // Rows were added in the order they came into view; the tab order below needs them ascending.
  std::sort(liveRows_.begin(), liveRows_.end());
  QWidget* previous = nullptr;
  for (int i : liveRows_) {
    QWidget* widget = live_[static_cast<std::size_t>(i)];
    place(widget, i, width);
    // Asks whether the row would show if the column did, so rows are not shown over and over while
    // the column itself is hidden.
    if (!widget->isVisibleTo(this)) widget->show();
    // Reused widgets keep the tab order of the row they had: Tab goes down the rows as they stand.
    if (previous) setTabOrder(previous, widget);
    previous = widget;
  }
  // The parent's layout is asked to run only when the total has changed, not on each scroll step.
  if (total() != reported_) {
    reported_ = total();
    updateGeometry();
  }
  if (divider_) update();
  syncing_ = false;
}

bool VirtualColumn::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::ParentChange:
      attach();
      break;
    case QEvent::Show:
      attach();
      schedule();
      break;
    case QEvent::LayoutRequest:
      // A row's updateGeometry() (new text, a grown child) asks its parent, this column, for a layout.
      for (int i : liveRows_) measuredAt_[static_cast<std::size_t>(i)] = -1;
      schedule();
      return true;
    default:
      break;
  }
  return QWidget::event(event);
}

bool VirtualColumn::eventFilter(QObject* watched, QEvent* event) {
  // A viewport that grows can reveal more rows without the column itself being resized.
  if (area_ && watched == area_->viewport() && event->type() == QEvent::Resize) schedule();
  return QWidget::eventFilter(watched, event);
}

void VirtualColumn::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Runs at once and not queued, so rows are measured for the new width before the next paint.
  sync();
}

void VirtualColumn::paintEvent(QPaintEvent* event) {
  if (!divider_ || count() < 2 || horizontal()) return;
  QPainter painter(this);
  const QColor color = divider_(this);
  const QRect r = event->rect();
  const auto end = tops_.begin() + count();
  // Divider i lies in the gap above row i, so the first is 1 and none is drawn above the first
  // row. The search skips the rows above the exposed area.
  int i = std::max(1, static_cast<int>(std::upper_bound(tops_.begin(), end, r.top()) - tops_.begin()) - 1);
  for (; i < count() && tops_[static_cast<std::size_t>(i)] - spacing_ <= r.bottom() + 1; ++i) {
    // The middle of the gap: with a spacing of 9 and a row top of 100, the gap covers 91 to 99 and
    // the line lands on 95.
    const int y = tops_[static_cast<std::size_t>(i)] - (spacing_ + 1) / 2;
    painter.fillRect(QRect(0, y, width(), 1), color);
  }
}

}  // namespace vemba
#include "moc_virtual_column.cpp"
