#pragma once

#include <QMargins>

class QWidget;

namespace vemba {

class VirtualList;

// The list in the page's column: rows inset like the header above them, the scroll bar in the right
// inset rather than over the rows.
QWidget* listColumn(VirtualList* list, const QMargins& padding, QWidget* parent);

}  // namespace vemba
