/*
 * Places a list in a host widget with side margins, and gives part of the right margin to the
 * scroll bar while the bar shows. listColumn builds the host and its layout, then a BarMargin
 * owned by the host watches the bar's show and hide events and sets the margins again.
 */
#include "features/conversations/presentation/widgets/list_column.h"

#include <QEvent>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

#include "core/ui/virtual_list.h"

namespace vemba {
namespace {

// The scroll bar stands in the right padding while it shows; without it the rows keep the same room on
// both sides.
class BarMargin : public QObject {
public:
  BarMargin(VirtualList* list, QVBoxLayout* column, QMargins padding)
      : QObject(column->parentWidget()), list_(list), column_(column), padding_(padding) {
    list->verticalScrollBar()->installEventFilter(this);
    apply();
  }

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) apply();
    return false;
  }

private:
  void apply() {
    QScrollBar* bar = list_->verticalScrollBar();
    // Visibility is asked relative to the list, so the answer holds before the page itself is
    // shown.
    const int extent =
        bar->isVisibleTo(list_) ? list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar) : 0;
    // With a right padding of 24 and a bar of 10 the margin becomes 14.
    column_->setContentsMargins(padding_.left(), 0, std::max(0, padding_.right() - extent), 0);
  }

  VirtualList* list_;
  QVBoxLayout* column_;
  QMargins padding_;
};

}  // namespace

QWidget* listColumn(VirtualList* list, const QMargins& padding, QWidget* parent) {
  auto* host = new QWidget(parent);
  auto* column = new QVBoxLayout(host);
  column->setSpacing(0);
  column->addWidget(list);
  new BarMargin(list, column, padding);
  return host;
}

}  // namespace vemba
