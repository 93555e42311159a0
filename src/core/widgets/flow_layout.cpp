/*
 * Lays items out in wrapped lines with one routine, arrange(), which serves both measuring and
 * placing. heightForWidth() runs it without touching the items, while setGeometry() runs it to
 * move them, so the reported height and the real placement follow the same wrapping rules. The
 * layout owns its items until takeAt() hands them out.
 */
#include "core/widgets/flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace vemba {

FlowLayout::FlowLayout(QWidget* parent, int hSpacing, int vSpacing)
    : QLayout(parent), hSpacing_(hSpacing), vSpacing_(vSpacing) {
  setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* FlowLayout::itemAt(int index) const {
  return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
  return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

// The widest and the tallest minimum among the items, not their sum, because each item can wrap
// onto a line of its own.
QSize FlowLayout::minimumSize() const {
  QSize size;
  for (const QLayoutItem* item : items_)
    if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
  const QMargins m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
  // One line of everything.
  int width = 0;
  int height = 0;
  bool first = true;
  for (const QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    width += item->sizeHint().width() + (first ? 0 : hSpacing_);
    height = std::max(height, item->sizeHint().height());
    first = false;
  }
  const QMargins m = contentsMargins();
  return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  struct Placed {
    QLayoutItem* item;
    QSize size;
  };
  QList<Placed> line;
  int y = area.y();
  int lineWidth = 0;
  int lineHeight = 0;
  auto flush = [&] {
    if (line.isEmpty()) return;
    int x = area.x();
    if (apply)
      for (const Placed& p : line) {
        p.item->setGeometry(QRect(QPoint(x, y + (lineHeight - p.size.height()) / 2), p.size));
        x += p.size.width() + hSpacing_;
      }
    y += lineHeight + vSpacing_;
    line.clear();
    lineWidth = 0;
    lineHeight = 0;
  };
  for (QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    QSize size = item->sizeHint();
    // An item wider than the area is cut to its width, but never below 1 pixel.
    size.setWidth(std::min(size.width(), std::max(1, area.width())));
    // With width 100, spacing 8 and items 40 wide, two take 88; a third would need 136, so it
    // starts a new line. The first item of a line is never wrapped.
    if (!line.isEmpty() && lineWidth + hSpacing_ + size.width() > area.width()) flush();
    lineWidth += (line.isEmpty() ? 0 : hSpacing_) + size.width();
    lineHeight = std::max(lineHeight, size.height());
    line.append({item, size});
  }
  // Must be read before flush(), which clears the line.
  const bool any = !line.isEmpty() || y > area.y();
  flush();
  if (!any) return contentsMargins().top() + contentsMargins().bottom();
  return y - vSpacing_ - rect.y() + contentsMargins().bottom();
}

}  // namespace vemba
