#include "features/conversations/presentation/widgets/list_column.h"

#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

#include "core/ui/virtual_list.h"

namespace vemba {

QWidget* listColumn(VirtualList* list, const QMargins& padding, QWidget* parent) {
  auto* host = new QWidget(parent);
  auto* column = new QVBoxLayout(host);
  const int bar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list->verticalScrollBar());
  column->setContentsMargins(padding.left(), 0, std::max(0, padding.right() - bar), 0);
  column->setSpacing(0);
  column->addWidget(list);
  return host;
}

}  // namespace vemba
