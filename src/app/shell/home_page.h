#pragma once

#include <QPointer>
#include <QWidget>

#include "core/container/watcher.h"

namespace vemba {

// Home ("/"): the new-chat view. A fresh start (Home, New chat) gives it a new view.
class HomePage : public QWidget {
  Q_OBJECT
public:
  explicit HomePage(Container& container, QWidget* parent = nullptr);
  QWidget* view() const { return view_; }

private:
  void remount();
  Container& container_;
  QPointer<QWidget> view_;
  Watcher watcher_;
};

}  // namespace vemba
