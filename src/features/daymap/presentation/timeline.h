#pragma once

#include <QList>
#include <QWidget>

#include "core/ui/virtual_column.h"
#include "features/daymap/domain/day_map.h"

namespace vemba {

enum class NodeStyle { filled, hollow, dashed, free };

// A free stretch is a small dot; otherwise the certainty: fixed filled, flexible hollow, tentative dashed.
NodeStyle nodeStyleFor(const DayItem& item);
// "9:05 AM", or "9:05 AM – 10:00 AM" for an item that lasts.
QString timeLabelFor(const DayItem& item);

// One node of the timeline, 10 × 10.
class TimelineNode : public QWidget {
  Q_OBJECT
public:
  explicit TimelineNode(NodeStyle style, QWidget* parent = nullptr);
  NodeStyle style() const { return style_; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  NodeStyle style_;
};

// One item: its time (60 wide), the rail with its node (28), and the title over its meta lines.
class TimelineRow : public QWidget {
  Q_OBJECT
public:
  TimelineRow(const DayItem& item, bool first, bool last, QWidget* parent = nullptr);
  // The rail's line, from its top to its bottom, in the row's coordinates.
  QLineF railLine() const;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  bool first_;
  bool last_;
};

// The items one row each, in order, drawn as one line from the first node to the last. Only the rows
// near the page's viewport are widgets: a day of thousands of items scrolls as a screenful.
class DayTimeline : public VirtualColumn {
  Q_OBJECT
public:
  explicit DayTimeline(const QList<DayItem>& items, QWidget* parent = nullptr);
};

}  // namespace vemba
