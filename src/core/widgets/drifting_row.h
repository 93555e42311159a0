#pragma once

#include <QPixmap>
#include <QWidget>

#include <deque>
#include <functional>

#include "core/async/clock.h"

namespace vemba {

// An endless horizontal row that drifts left by itself and stops while the user holds, drags or
// scrolls it or the pointer rests over it, resuming a while after they let go (or the pointer leaves). Items are built only for the positions in view.
// The items stay live widgets (clicks, focus, accessibility) but do not paint on screen: the row draws one
// picture of them, made again when their look may change (theme, size, pointer, focus, the built items),
// and only moves it while it drifts.
class DriftingRow : public QWidget {
  Q_OBJECT
public:
  // index: 0..count-1; firstPass: only the first copies right of the start (one key per item). Tab and
  // screen readers reach one copy of each item, from the first copy in view on.
  using ItemBuilder = std::function<QWidget*(int index, bool firstPass, QWidget* parent)>;

  struct Options {
    int gap = 8;
    qreal leadIn = 20;
    qreal speed = 24;  // logical pixels a second
    Duration resumeDelay = std::chrono::seconds(3);
    int padding = 4;  // above and below
    // Draw the items from one picture of them (see above); off, each item paints itself every frame.
    bool pictured = true;
    // What of each edge something else covers (a fade, a pinned pill): an item that takes the focus is
    // scrolled clear of it, whole.
    int coveredLeft = 0;
    int coveredRight = 0;
  };

  DriftingRow(int count, ItemBuilder builder, Options options, QWidget* parent = nullptr);
  ~DriftingRow() override;

  // The item shown at a position: 0, 1, 2… right of the start, -1, -2… left of it.
  static int indexAt(qint64 position, int count) {
    if (position >= 0) return int(position % count);
    return count - 1 - int((-1 - position) % count);
  }
  static bool firstPassAt(qint64 position, int count) { return position >= 0 && position < count; }

  void setCount(int count, ItemBuilder builder);
  // The scroll offset: the start (position 0) lies at x = -offset.
  qreal offset() const { return offset_; }
  void scrollBy(qreal dx);
  bool held() const { return held_; }
  bool drifting() const { return ticker_.isActive(); }
  // The frame step: moves by the time since the previous frame.
  void tick(Duration elapsed);
  // Positions with a built item, left to right.
  QList<qint64> builtPositions() const;
  QWidget* itemAt(qint64 position) const;

  void hold();
  void letGo();
  // Scrolls the item that holds `widget` (or is it) fully into view, clear of the covered edges.
  void bringIntoView(const QWidget* widget);
  // An item's look changed in a way the row cannot see (its artwork arrived): draw the items again.
  void refreshPicture();
  // Motion was switched on or off for the app (reduce motion, accessible navigation).
  void syncMotion();

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  struct Placed {
    qint64 position;
    qreal x;
    int width;
    QWidget* widget;
  };
  void fill();
  void place();
  QWidget* build(qint64 position);
  static int widthOf(QWidget* item);
  void clear();
  void sync();
  void makePicture(qreal dpr);
  // Tab and screen readers visit each item once: in the copies from the first one showing at the left on,
  // kept while the focus is in the row so that Tab never meets a new copy of an item it passed.
  void keepOnePass();

  int count_;
  ItemBuilder builder_;
  Options options_;
  qreal offset_;
  std::deque<Placed> items_;
  TimerHandle ticker_;
  QDateTime tickerStart_;
  Duration lastTick_{0};
  TimerHandle resume_;
  qint64 pass_ = 0;  // the position the visited copies start at
  bool held_ = false;
  bool hovered_ = false;
  bool focused_ = false;
  bool dragging_ = false;
  qreal dragX_ = 0;
  int rowHeight_ = 0;
  QPixmap picture_;
  qreal pictureX_ = 0;  // where the picture's left edge lies on the row, as an item's x
  bool pictureStale_ = true;
  bool drawingItems_ = false;
  bool moved_ = false;
};

}  // namespace vemba
