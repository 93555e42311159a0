/*
 * Drains a layout from the front; deleting an item does not delete its widget, hence
 * deleteLater().
 */
#include "core/widgets/empty_layout.h"

#include <QLayout>
#include <QWidget>

namespace vemba {

void emptyLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
}

}  // namespace vemba
