#pragma once

#include <QTest>
#include <QWidget>

namespace vemba::test {

// The first visible widget of this type under `root` with this name (any name, when empty): a page or
// sheet built again leaves hidden copies behind until they are deleted.
template <class T = QWidget>
T* visibleChild(const QWidget* root, const QString& name = {}) {
  for (T* widget : root->findChildren<T*>(name))
    if (widget->isVisible()) return widget;
  return nullptr;
}

// A left click in the middle of the visible widget of that name, as a user's mouse gives it; false when
// there is none.
inline bool clickMiddle(const QWidget* root, const QString& name) {
  QWidget* widget = visibleChild(root, name);
  if (widget) QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
  return widget != nullptr;
}

}  // namespace vemba::test
