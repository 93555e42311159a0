#pragma once

#include <QList>
#include <QRect>

class QApplication;
class QWidget;

namespace vemba {

// Tab and Shift+Tab follow the reading order of what is shown, not the order the widgets were made in
// (rows and cards built after the composer used to come after it). Within each parent the children are
// read line by line, top to bottom, and left to right on a line; a parent comes before its children.
// A widget with the property tabScope = true (an open sheet, dialog or the drawer) keeps Tab inside it.
// Editable text that takes Tab itself keeps it.
namespace TabOrder {

// Installs the key watcher on the application once.
void install(QApplication& app);

// The order to read boxes in: each line starts at the highest box left (by its middle) and takes every box
// whose middle lies within that box's height; a line reads left to right.
QList<int> readingOrder(const QList<QRect>& boxes);

// The widgets Tab visits within `scope`, in reading order.
QList<QWidget*> chain(QWidget* scope);

// The widget Tab (or Shift+Tab, `back`) moves to from `from`, or none.
QWidget* next(QWidget* from, bool back);

}  // namespace TabOrder

}  // namespace vemba
