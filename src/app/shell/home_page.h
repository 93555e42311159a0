#pragma once

#include <QPointer>
#include <QWidget>

#include "core/container/watcher.h"

namespace vemba {

// Home ("/"): the new-chat view. A fresh start (Home, New chat) gives it a new view.
class HomePage : public QWidget {
  Q_OBJECT
public:
  explicit HomePage(QWidget* parent = nullptr);
  QWidget* view() const { return view_; }

protected:
  void showEvent(QShowEvent* event) override;

private:
  void remount();
  QPointer<QWidget> view_;
  bool started_ = false;
  Watcher watcher_{this, [] {}};
};

}  // namespace vemba
