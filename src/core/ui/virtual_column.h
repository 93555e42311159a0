#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QAbstractScrollArea;

namespace vemba {

// A column of many rows inside a page that scrolls as a whole (a QScrollArea around the page): it is as
// tall as all of its rows, but only the rows in or near the scrolling viewport have widgets. A row is
// measured (heightForWidth, else sizeHint) when it first gets a widget and counts with the estimate until
// then; since only rows in view are measured, the rows above the viewport keep their places. A row that
// scrolls far away hands its widget to the next row that needs one (through `update`).
//
//   column->setRows([](int i, QWidget* parent) { return new ConnectionRow(parent); },
//                   [this](QWidget* row, int i) { static_cast<ConnectionRow*>(row)->show(items_[i]); });
//   column->setCount(items_.size());  // again whenever the items change
//
// Laid on its side (`setOrientation(Qt::Horizontal)`) it is a row of many items in a scroll area that
// scrolls sideways, as wide as all of them, each item measured by its size hint's width.
class VirtualColumn : public QWidget {
  Q_OBJECT
public:
  using Create = std::function<QWidget*(int index, QWidget* parent)>;
  using Update = std::function<void(QWidget* row, int index)>;
  using Fill = std::function<QColor(const QWidget* column)>;

  explicit VirtualColumn(QWidget* parent = nullptr);
  ~VirtualColumn() override;

  void setRows(Create create, Update update = {});
  // The number of rows. Every row with a widget is filled again (the data may have changed) and measured
  // again; rows without one count with the estimate.
  void setCount(int count);
  // The rows by key: a row whose key stays keeps its widget (filled again through `update`) and its
  // height, wherever it moves to.
  void setKeys(const QStringList& keys);
  // Whether a row that scrolls away hands its widget to another row (needs `update`); on by default.
  void setPooling(bool pooling) { pooling_ = pooling; }
  int count() const { return static_cast<int>(heights_.size()); }
  void setEstimatedRowHeight(int height);
  // Vertical by default; set before the rows are counted.
  void setOrientation(Qt::Orientation orientation);
  bool horizontal() const { return orientation_ == Qt::Horizontal; }
  void setSpacing(int spacing);
  // A one-pixel line of this colour in the middle of the spacing between two rows.
  void setDivider(Fill divider);
  // How far beyond the viewport (each side) rows get widgets.
  void setOverscan(int pixels) { overscan_ = pixels; }
  // Up to this many rows all have widgets wherever the viewport is (a short list stays whole).
  void setWholeUpTo(int rows) { wholeUpTo_ = rows; }

  // The row's widget, or nullptr when it has none (far from the viewport).
  QWidget* rowWidget(int index) const;
  int liveRowCount() const;
  QRect rowRect(int index) const;

  bool hasHeightForWidth() const override { return !horizontal(); }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  void attach();
  void schedule();
  void sync();
  QRect wanted() const;
  void recomputeTops();
  void release(int index);
  int total() const;
  int measure(QWidget* row, int width) const;
  void place(QWidget* row, int index, int width);

  Create create_;
  Update update_;
  Fill divider_;
  // Along the column's axis (heights, or widths when laid on its side).
  std::vector<int> heights_;
  std::vector<int> measuredAt_;  // the width each height was measured at; -1: the estimate
  std::vector<int> tops_;        // tops_[i]: y of row i; tops_[n]: the total before the last spacing
  std::vector<QWidget*> live_;   // one per row: its widget or nullptr
  QStringList keys_;
  QList<int> liveRows_;
  QList<QWidget*> pool_;
  QPointer<QAbstractScrollArea> area_;
  Qt::Orientation orientation_ = Qt::Vertical;
  int across_ = 0;  // laid on its side: the tallest item measured
  int estimate_ = 64;
  int spacing_ = 0;
  int overscan_ = 400;
  int wholeUpTo_ = 0;
  int reported_ = -1;  // the height last given to the layout
  bool syncing_ = false;
  bool pending_ = false;
  bool pooling_ = true;
};

}  // namespace vemba
