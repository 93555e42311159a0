#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace vemba {

// A scrolling list of many rows that only has widgets for the rows near the viewport. Each row has a
// key; a row keeps its widget while it stays near the viewport (and across setKeys), and a row that
// scrolls away hands its widget to the next row that needs one (through `update`). Heights may vary:
// a row is measured (heightForWidth, else sizeHint) when it first gets a widget, until then it counts
// with the estimate. When rows above the viewport change height (measured, grown, inserted) the first
// row in view stays where it is on screen. Rows are real widgets, so text in them stays selectable.
//
// Reversed (threads): index 0 is at the bottom and later indexes go up; the list opens at the bottom
// and stays there while it is scrolled to the bottom. Rows fewer than the viewport sit at the bottom.
//
//   list->setRows([](int i, QWidget* parent) { return new MessageRow(parent); },
//                 [this](QWidget* row, int i) { static_cast<MessageRow*>(row)->show(messages_[i]); });
//   list->setKeys(ids);  // again whenever the messages change
class VirtualList : public QAbstractScrollArea {
  Q_OBJECT
public:
  // A new row widget for the row at `index` (update is then called on it too, when given).
  using Create = std::function<QWidget*(int index, QWidget* parent)>;
  // Fills a row widget with the row at `index`: a reused widget, or the row's data changed.
  using Update = std::function<void(QWidget* row, int index)>;

  explicit VirtualList(QWidget* parent = nullptr);
  ~VirtualList() override;

  void setRows(Create create, Update update = {});
  // The rows in order. Rows whose key stays keep their widget and measured height and are updated.
  // With `versions` (one per key, same order) a row's measured height is kept per width and version:
  // a row whose version stays is neither refilled nor measured again, also when it gets a widget
  // again after scrolling away.
  void setKeys(const QStringList& keys, const QList<quint64>& versions = {});
  void setReversed(bool reversed);
  bool isReversed() const { return reversed_; }
  // The height counted for a row not measured yet.
  void setEstimatedRowHeight(int height);
  void setSpacing(int spacing);
  // Room around the rows inside the scrolling area.
  void setPadding(const QMargins& padding) { setViewportMargins(padding); }
  // How far beyond the viewport (each side) rows get widgets.
  void setOverscan(int pixels);
  // The viewport paints this colour under the rows itself and is opaque: when the rows move together
  // (a scroll, a row at the end growing) its pixels are moved and only what they uncover repaints.
  // Without it the viewport is see-through and any move repaints it.
  using Fill = std::function<QColor(const QWidget* viewport)>;
  void setBackground(Fill fill);
  // Fades into the background over the list's top and bottom edges, `top` and `bottom` pixels from the
  // list's own edges (the padding included: the part over the padding has no rows under it). Drawn
  // inside the viewport, so nothing lies over it. Needs setBackground.
  void setEdgeFades(int top, int bottom);

  // Calls update on the row's widget (when it has one) and measures it again.
  // The key is taken by value: refilling the row may end whatever the caller's key lived in (the
  // row's own callback among them).
  void refreshRow(QString key);
  // Measures every row with a widget again (after a change that did not ask for a new layout).
  void remeasure();

  int rowCount() const { return static_cast<int>(rows_.size()); }
  // The widget of the row, or nullptr when it has none (far from the viewport).
  QWidget* rowWidget(const QString& key) const;
  int liveRowCount() const { return static_cast<int>(live_.size()); }
  // The row's rectangle in the viewport's coordinates (it may lie outside the viewport).
  QRect rowRect(const QString& key) const;
  void scrollToRow(const QString& key);
  // Index 0 at the top (normal) or at the bottom (reversed).
  void scrollToStart();

  // While held, the row's top stands no higher than `y` in the viewport when the list keeps its end: rows
  // that grow there take the list away from its end rather than that row's top above `y` (a move that
  // brings the row to `y` is running). Released, the end is kept again.
  void holdRowTop(const QString& key, int y);
  void releaseRowTop() { held_.reset(); }

  // The distance scrolled away from the index-0 end (the bottom of a reversed list), and its largest value.
  int offset() const;
  int maxOffset() const;
  void setOffset(int offset);
  // Rows measured so far (heightForWidth / sizeHint calls): what a change cost in layout.
  quint64 measureCount() const { return measures_; }
  // The fade over the viewport's top or bottom edge (nullptr without one).
  QWidget* edgeFade(Qt::Edge edge) const;

protected:
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  bool viewportEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  QSize viewportSizeHint() const override;

private:
  struct Row {
    QString key;
    int height = 0;
    int measuredWidth = -1;  // the width the height was measured at; -1: an estimate
    quint64 version = 0;
    QPointer<QWidget> widget;
  };
  struct Anchor {
    QString key;
    int offset = 0;  // the row's top minus the scroll position
    bool atStart = false;
    bool atEnd = false;
    bool keepEnd = false;  // at the end, stay there (rows measured at the end, or reversed)
  };

  int indexOfVisual(int visual) const { return reversed_ ? rowCount() - 1 - visual : visual; }
  int visualOfIndex(int index) const;
  int visualOf(const QString& key) const { return position_.value(key, -1); }
  int contentHeight() const;
  int bias() const;  // rows fewer than the viewport sit at the bottom when reversed
  int scroll() const;
  Anchor anchor() const;
  void restore(const Anchor& anchor);
  void recomputeOffsets();
  void updateRange();
  bool realize();
  void keepReadingOrder();
  bool measure(Row& row);
  void place();
  void sync(const Anchor& before);
  void release(Row& row);
  void scheduleRemeasure(bool all);
  void placeFades();

  Create create_;
  Update update_;
  std::vector<Row> rows_;          // in visual order, top to bottom
  QHash<QString, int> position_;   // key → visual position
  std::vector<int> tops_;          // tops_[v]: content y of row v; tops_[n]: the content height
  QHash<QString, QWidget*> live_;  // rows with a widget
  QList<QWidget*> pool_;           // hidden widgets waiting for another row
  bool reversed_ = false;
  int estimate_ = 56;
  int spacing_ = 0;
  int overscan_ = 200;
  int width_ = -1;
  bool syncing_ = false;
  bool remeasurePending_ = false;
  bool versioned_ = false;
  bool remeasureAll_ = false;
  QSet<QString> remeasureKeys_;
  quint64 measures_ = 0;
  struct Held {
    QString key;
    int y = 0;
  };
  std::optional<Held> held_;
  Fill fill_;
  int fadeTop_ = 0;
  int fadeBottom_ = 0;
  QWidget* topFade_ = nullptr;
  QWidget* bottomFade_ = nullptr;
};

}  // namespace vemba
