#include "core/ui/virtual_list.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <optional>

namespace vemba {

namespace {
// Hidden widgets kept for rows that scroll in; more than this are deleted.
constexpr int maxPooled = 48;

// A fade from the list's background into its rows; it covers the part of the fade's span that lies
// inside the viewport, from `from` to `to` of the background's opacity, and takes no input.
class EdgeFade : public QWidget {
public:
  EdgeFade(VirtualList::Fill fill, QWidget* viewport) : QWidget(viewport), fill_(std::move(fill)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void setOpacities(qreal from, qreal to) {
    if (from == from_ && to == to_) return;
    from_ = from;
    to_ = to;
    update();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QColor start = fill_(this);
    QColor end = start;
    start.setAlphaF(static_cast<float>(from_));
    end.setAlphaF(static_cast<float>(to_));
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, start);
    g.setColorAt(1, end);
    p.fillRect(rect(), g);
  }

private:
  VirtualList::Fill fill_;
  qreal from_ = 0;
  qreal to_ = 0;
};

// A scroll bar that repaints when what it shows moves, not whenever its range, steps or value are set: a
// long list whose last row grows at the pinned end sets them every frame while the handle stays where it
// was painted (and its repaint took the list's parents' backgrounds with it). While the list sets its
// range and then the value that keeps its place, the bar is held: the state between the two never shows.
class ListScrollBar : public QScrollBar {
public:
  using QScrollBar::QScrollBar;
  void hold() { held_ = true; }
  void settle() {
    held_ = false;
    if (pending_ && !(painted_ && *painted_ == shown())) update();
    pending_ = false;
  }

protected:
  void sliderChange(SliderChange change) override {
    if (change != SliderOrientationChange && !isSliderDown() && painted_) {
      if (held_) {
        pending_ = true;
        return;
      }
      if (*painted_ == shown()) return;
    }
    QScrollBar::sliderChange(change);
  }
  void paintEvent(QPaintEvent* event) override {
    painted_ = shown();
    QScrollBar::paintEvent(event);
  }

private:
  struct Shown {
    QRect handle;
    bool atMinimum, atMaximum;  // the end arrows' states
    bool operator==(const Shown&) const = default;
  };
  Shown shown() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
            value() == minimum(), value() == maximum()};
  }
  std::optional<Shown> painted_;
  bool held_ = false;
  bool pending_ = false;
};

}  // namespace

VirtualList::VirtualList(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollBar(new ListScrollBar(Qt::Vertical, this));
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setAutoFillBackground(false);
  verticalScrollBar()->setSingleStep(40);
  tops_.push_back(0);
}

VirtualList::~VirtualList() = default;

void VirtualList::setRows(Create create, Update update) {
  create_ = std::move(create);
  update_ = std::move(update);
}

void VirtualList::setKeys(const QStringList& keys, const QList<quint64>& versions) {
  const Anchor before = anchor();
  versioned_ = versions.size() == keys.size() && !keys.isEmpty();
  QHash<QString, quint64> versionOf;
  if (versioned_) {
    versionOf.reserve(keys.size());
    for (qsizetype i = 0; i < keys.size(); ++i) versionOf.insert(keys.at(i), versions.at(i));
  }
  // Rows kept with an unchanged version need neither a refill nor a new measurement.
  QSet<QString> unchanged;
  QHash<QString, Row> old;
  old.reserve(static_cast<qsizetype>(rows_.size()));
  for (Row& row : rows_) old.insert(row.key, std::move(row));
  rows_.clear();
  rows_.reserve(static_cast<std::size_t>(keys.size()));
  position_.clear();
  position_.reserve(keys.size());
  auto add = [&](const QString& key) {
    if (position_.contains(key)) return;  // a repeated key is shown once
    position_.insert(key, static_cast<int>(rows_.size()));
    const quint64 version = versioned_ ? versionOf.value(key) : 0;
    auto found = old.find(key);
    if (found != old.end()) {
      Row row = std::move(*found);
      old.erase(found);
      if (versioned_ && row.version == version) {
        unchanged.insert(key);
      } else {
        row.version = version;
        if (!row.widget) row.measuredWidth = -1;
      }
      rows_.push_back(std::move(row));
    } else {
      rows_.push_back(Row{key, estimate_, -1, version, nullptr});
    }
  };
  if (reversed_) {
    for (auto it = keys.crbegin(); it != keys.crend(); ++it) add(*it);
  } else {
    for (const QString& key : keys) add(key);
  }
  for (Row& gone : old) release(gone);
  // Rows that stay may carry new data.
  for (Row& row : rows_) {
    if (!row.widget || unchanged.contains(row.key)) continue;
    if (update_) update_(row.widget, indexOfVisual(position_.value(row.key)));
    row.measuredWidth = -1;
  }
  sync(before);
}

void VirtualList::setReversed(bool reversed) {
  if (reversed_ == reversed) return;
  QStringList keys;
  keys.reserve(static_cast<qsizetype>(rows_.size()));
  for (int i = 0; i < rowCount(); ++i) keys.append(rows_[static_cast<std::size_t>(visualOfIndex(i))].key);
  reversed_ = reversed;
  setKeys(keys);
  scrollToStart();
}

void VirtualList::setEstimatedRowHeight(int height) { estimate_ = std::max(1, height); }

void VirtualList::setSpacing(int spacing) {
  spacing_ = std::max(0, spacing);
  sync(anchor());
}

void VirtualList::setBackground(Fill fill) {
  fill_ = std::move(fill);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent, static_cast<bool>(fill_));
  viewport()->update();
}

void VirtualList::setEdgeFades(int top, int bottom) {
  fadeTop_ = std::max(0, top);
  fadeBottom_ = std::max(0, bottom);
  for (QWidget** fade : {&topFade_, &bottomFade_}) {
    if (!*fade && fill_) {
      *fade = new EdgeFade(fill_, viewport());
      (*fade)->show();
    }
  }
  if (topFade_) topFade_->setObjectName(QStringLiteral("list-top-fade"));
  if (bottomFade_) bottomFade_->setObjectName(QStringLiteral("list-bottom-fade"));
  if (topFade_) topFade_->raise();
  if (bottomFade_) bottomFade_->raise();
  placeFades();
}

QWidget* VirtualList::edgeFade(Qt::Edge edge) const {
  if (edge == Qt::TopEdge) return topFade_;
  if (edge == Qt::BottomEdge) return bottomFade_;
  return nullptr;
}

void VirtualList::placeFades() {
  // The fades' spans are measured from the list's edges; the viewport sits inside the padding.
  const QRect area = viewport()->geometry();
  if (topFade_) {
    const int inside = fadeTop_ - area.top();
    topFade_->setVisible(inside > 0);
    if (inside > 0) {
      topFade_->setGeometry(0, 0, area.width(), inside);
      static_cast<EdgeFade*>(topFade_)->setOpacities(1.0 - qreal(area.top()) / fadeTop_, 0);
    }
  }
  if (bottomFade_) {
    const int start = height() - fadeBottom_;  // where the fade begins, in the list
    const int inside = area.bottom() + 1 - start;
    bottomFade_->setVisible(inside > 0 && fadeBottom_ > 0);
    if (inside > 0 && fadeBottom_ > 0) {
      bottomFade_->setGeometry(0, area.height() - inside, area.width(), inside);
      static_cast<EdgeFade*>(bottomFade_)->setOpacities(0, qreal(inside) / fadeBottom_);
    }
  }
}

void VirtualList::setOverscan(int pixels) {
  overscan_ = std::max(0, pixels);
  sync(anchor());
}

void VirtualList::refreshRow(QString key) {
  const int v = visualOf(key);
  if (v < 0) return;
  Row& row = rows_[static_cast<std::size_t>(v)];
  if (!row.widget) return;
  const Anchor before = anchor();
  if (update_) update_(row.widget, indexOfVisual(v));
  // Measured now: the layout request the refill posted would only measure it once more. (A row with
  // a layout of its own needs that request to place its children.)
  if (!row.widget->layout()) {
    QCoreApplication::removePostedEvents(row.widget, QEvent::LayoutRequest);
    remeasureKeys_.remove(key);
  }
  row.measuredWidth = -1;
  sync(before);
}

void VirtualList::remeasure() {
  const Anchor before = anchor();
  for (auto it = live_.cbegin(); it != live_.cend(); ++it) {
    const int v = visualOf(it.key());
    if (v >= 0) rows_[static_cast<std::size_t>(v)].measuredWidth = -1;
  }
  sync(before);
}

QWidget* VirtualList::rowWidget(const QString& key) const { return live_.value(key); }

QRect VirtualList::rowRect(const QString& key) const {
  const int v = visualOf(key);
  if (v < 0) return {};
  return QRect(0, tops_[static_cast<std::size_t>(v)] - scroll() + bias(), viewport()->width(),
               rows_[static_cast<std::size_t>(v)].height);
}

void VirtualList::scrollToRow(const QString& key) {
  const int v = visualOf(key);
  if (v < 0) return;
  syncing_ = true;
  verticalScrollBar()->setValue(tops_[static_cast<std::size_t>(v)]);
  syncing_ = false;
  sync(anchor());
}

void VirtualList::scrollToStart() {
  syncing_ = true;
  verticalScrollBar()->setValue(reversed_ ? verticalScrollBar()->maximum() : 0);
  syncing_ = false;
  sync(anchor());
}

void VirtualList::holdRowTop(const QString& key, int y) { held_ = Held{key, y}; }

int VirtualList::offset() const {
  const QScrollBar* bar = verticalScrollBar();
  return reversed_ ? bar->maximum() - bar->value() : bar->value();
}

int VirtualList::maxOffset() const { return verticalScrollBar()->maximum(); }

void VirtualList::setOffset(int offset) {
  QScrollBar* bar = verticalScrollBar();
  const int clamped = std::clamp(offset, 0, bar->maximum());
  bar->setValue(reversed_ ? bar->maximum() - clamped : clamped);
}

void VirtualList::keyPressEvent(QKeyEvent* event) {
  // Home and End go to the ends of the list, as in any document view.
  if (event->key() == Qt::Key_Home || event->key() == Qt::Key_End) {
    const bool top = event->key() == Qt::Key_Home;
    verticalScrollBar()->triggerAction(top ? QAbstractSlider::SliderToMinimum : QAbstractSlider::SliderToMaximum);
    event->accept();
    return;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

void VirtualList::resizeEvent(QResizeEvent* event) {
  const Anchor before = anchor();
  QAbstractScrollArea::resizeEvent(event);
  sync(before);
}

void VirtualList::scrollContentsBy(int, int) {
  if (syncing_) return;
  sync(anchor());
}

bool VirtualList::viewportEvent(QEvent* event) {
  // A row's updateGeometry() (new text, a grown child) asks its parent, the viewport, for a layout.
  if (event->type() == QEvent::LayoutRequest) scheduleRemeasure(true);
  if (event->type() == QEvent::Paint && fill_) {
    QPainter p(viewport());
    const QColor color = fill_(viewport());
    for (const QRect& r : static_cast<QPaintEvent*>(event)->region()) p.fillRect(r, color);
    return true;
  }
  return QAbstractScrollArea::viewportEvent(event);
}

bool VirtualList::eventFilter(QObject* watched, QEvent* event) {
  // A child of one row asked for a new layout: only that row is measured again.
  if (event->type() == QEvent::LayoutRequest) {
    for (auto it = live_.cbegin(); it != live_.cend(); ++it) {
      if (it.value() != watched) continue;
      remeasureKeys_.insert(it.key());
      scheduleRemeasure(false);
      break;
    }
  }
  return QAbstractScrollArea::eventFilter(watched, event);
}

QSize VirtualList::viewportSizeHint() const { return QSize(320, 480); }

int VirtualList::contentHeight() const { return rows_.empty() ? 0 : tops_.back() - spacing_; }

int VirtualList::bias() const {
  if (!reversed_) return 0;
  return std::max(0, viewport()->height() - contentHeight());
}

int VirtualList::scroll() const { return verticalScrollBar()->value(); }

int VirtualList::visualOfIndex(int index) const { return reversed_ ? rowCount() - 1 - index : index; }

VirtualList::Anchor VirtualList::anchor() const {
  Anchor a;
  const QScrollBar* bar = verticalScrollBar();
  a.atStart = bar->value() <= bar->minimum();
  a.atEnd = bar->value() >= bar->maximum();
  if (rows_.empty()) return a;
  const int s = scroll();
  const auto end = tops_.begin() + static_cast<std::ptrdiff_t>(rows_.size());
  const auto it = std::upper_bound(tops_.begin(), end, s);
  const auto v = static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, (it - tops_.begin()) - 1));
  a.key = rows_[v].key;
  a.offset = tops_[v] - s;
  return a;
}

void VirtualList::restore(const Anchor& a) {
  auto* held = dynamic_cast<ListScrollBar*>(verticalScrollBar());
  if (held) held->hold();
  updateRange();
  QScrollBar* bar = verticalScrollBar();
  if (a.atEnd && (reversed_ || a.keepEnd)) {
    bar->setValue(bar->maximum());
    if (const int v = held_ ? visualOf(held_->key) : -1; v >= 0) {
      const int top = tops_[static_cast<std::size_t>(v)] + bias();
      if (top - bar->value() < held_->y) bar->setValue(top - held_->y);
    }
  } else if (!reversed_ && a.atStart) {
    bar->setValue(0);
  } else if (const int v = visualOf(a.key); v >= 0) {
    bar->setValue(tops_[static_cast<std::size_t>(v)] - a.offset);
  }
  if (held) held->settle();
}

void VirtualList::recomputeOffsets() {
  tops_.resize(rows_.size() + 1);
  int y = 0;
  for (std::size_t v = 0; v < rows_.size(); ++v) {
    tops_[v] = y;
    y += rows_[v].height + spacing_;
  }
  tops_[rows_.size()] = y;
}

void VirtualList::updateRange() {
  const int height = viewport()->height();
  QScrollBar* bar = verticalScrollBar();
  bar->setRange(0, std::max(0, contentHeight() - height));
  bar->setPageStep(std::max(1, height));
}

bool VirtualList::measure(Row& row) {
  if (!row.widget || row.measuredWidth == width_) return false;
  QWidget* w = row.widget;
  w->ensurePolished();
  ++measures_;
  int h = w->hasHeightForWidth() ? w->heightForWidth(width_) : -1;
  if (h < 0) h = w->sizeHint().height();
  h = std::max({1, h, w->minimumHeight()});
  row.measuredWidth = width_;
  if (h == row.height) return false;
  row.height = h;
  return true;
}

bool VirtualList::realize() {
  width_ = viewport()->width();
  const int n = rowCount();
  const int top = scroll() - bias();
  const int lo = top - overscan_;
  const int hi = top + viewport()->height() + overscan_;
  const auto end = tops_.begin() + n;
  int first = static_cast<int>(std::upper_bound(tops_.begin(), end, lo) - tops_.begin()) - 1;
  first = std::max(0, first);
  int last = first;
  while (last < n && tops_[static_cast<std::size_t>(last)] < hi) ++last;
  --last;  // inclusive; -1 when there are no rows

  QStringList leaving;
  for (auto it = live_.cbegin(); it != live_.cend(); ++it) {
    const int v = visualOf(it.key());
    if (v < first || v > last) leaving.append(it.key());
  }
  for (const QString& key : leaving) {
    const int v = visualOf(key);
    if (v >= 0) release(rows_[static_cast<std::size_t>(v)]);
  }

  bool changed = false;
  bool added = false;
  for (int v = first; v <= last; ++v) {
    Row& row = rows_[static_cast<std::size_t>(v)];
    if (!row.widget) {
      added = true;
      QWidget* widget = nullptr;
      if (update_ && !pool_.isEmpty()) {
        widget = pool_.takeLast();
      } else if (create_) {
        widget = create_(indexOfVisual(v), viewport());
        if (!widget) continue;
        if (widget->parentWidget() != viewport()) widget->setParent(viewport());
        widget->installEventFilter(this);
        // A new child lies over the older ones: the fades stay on top.
        if (topFade_) topFade_->raise();
        if (bottomFade_) bottomFade_->raise();
      } else {
        continue;
      }
      if (update_) update_(widget, indexOfVisual(v));
      row.widget = widget;
      // Versioned rows keep the height measured for this width and version.
      if (!versioned_) row.measuredWidth = -1;
      live_.insert(row.key, widget);
    }
    changed |= measure(row);
  }
  if (added) keepReadingOrder();
  return changed;
}

// Children are read by assistive tools in the order they were made or last raised; rows made as they scroll
// into view would be read out of order. The rows shown are kept in their order on screen, the fades last.
void VirtualList::keepReadingOrder() {
  QList<QWidget*> shown;
  for (const Row& row : rows_)
    if (row.widget) shown.append(row.widget);
  QList<QWidget*> now;
  for (QObject* child : viewport()->children())
    if (auto* w = qobject_cast<QWidget*>(child); w && shown.contains(w)) now.append(w);
  if (now == shown) return;
  for (QWidget* w : shown) w->raise();
  if (topFade_) topFade_->raise();
  if (bottomFade_) bottomFade_->raise();
}

void VirtualList::place() {
  const int offset = bias() - scroll();
  const int width = viewport()->width();
  // Rows that move together (a scroll, a growing last row at the pinned end) move with the opaque
  // viewport's pixels: only the strip they uncover and the rows that changed besides repaint. A row set
  // in place below is then where it belongs already. The move most shown rows make is the one taken.
  if (fill_ && viewport()->isVisible() && !graphicsEffect()) {
    QHash<int, int> moves;
    for (auto it = live_.cbegin(); it != live_.cend(); ++it) {
      const int v = visualOf(it.key());
      if (v >= 0 && it.value()->isVisible()) ++moves[tops_[static_cast<std::size_t>(v)] + offset - it.value()->y()];
    }
    int move = 0;
    int most = 0;
    for (auto it = moves.cbegin(); it != moves.cend(); ++it) {
      if (it.value() > most || (it.value() == most && it.key() == 0)) {
        move = it.key();
        most = it.value();
      }
    }
    if (move != 0) viewport()->scroll(0, move);
  }
  for (auto it = live_.cbegin(); it != live_.cend(); ++it) {
    const int v = visualOf(it.key());
    if (v < 0) continue;
    const Row& row = rows_[static_cast<std::size_t>(v)];
    it.value()->setGeometry(0, tops_[static_cast<std::size_t>(v)] + offset, width, row.height);
    if (!it.value()->isVisible()) it.value()->show();
  }
  if (topFade_ || bottomFade_) placeFades();
}

void VirtualList::sync(const Anchor& before) {
  if (syncing_) return;
  syncing_ = true;
  recomputeOffsets();
  restore(before);
  // Rows measured on the way change the offsets: keep the first row in view where it was, and measure
  // again what comes into view. A few passes settle it; estimates are close after the first.
  for (int pass = 0; pass < 4; ++pass) {
    Anchor current = anchor();
    // Scrolled to the end of a list, rows measured there must not leave a part of the last one hidden.
    current.keepEnd = true;
    if (!realize()) break;
    recomputeOffsets();
    restore(current);
  }
  place();
  syncing_ = false;
}

void VirtualList::release(Row& row) {
  QWidget* widget = row.widget;
  row.widget = nullptr;
  live_.remove(row.key);
  if (!widget) return;
  widget->hide();
  if (update_ && pool_.size() < maxPooled) {
    pool_.append(widget);
  } else {
    widget->deleteLater();  // it may be the sender of the event that changed the list
  }
}

void VirtualList::scheduleRemeasure(bool all) {
  remeasureAll_ |= all;
  if (remeasurePending_ || syncing_) return;
  remeasurePending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        remeasurePending_ = false;
        const QSet<QString> keys = std::exchange(remeasureKeys_, {});
        if (std::exchange(remeasureAll_, false)) {
          remeasure();
          return;
        }
        const Anchor before = anchor();
        for (const QString& key : keys) {
          const int v = visualOf(key);
          if (v >= 0) rows_[static_cast<std::size_t>(v)].measuredWidth = -1;
        }
        sync(before);
      },
      Qt::QueuedConnection);
}

}  // namespace vemba
#include "moc_virtual_list.cpp"
