#pragma once

#include <QWidget>

#include "core/container/container.h"
#include "core/container/watcher.h"

namespace vemba {

class DeliveringToBar;

// The bar that names where deliveries go, with the live-location switch: turning it on fixes the
// location once (a failure is a toast); turning it off goes back to the default place, when there is one.
class DeliveringTo : public QWidget {
  Q_OBJECT
public:
  explicit DeliveringTo(Container& container, QWidget* parent = nullptr);
  bool busy() const { return busy_; }

private:
  void rebuild();
  void toggleLive();

  Watcher watcher_;
  DeliveringToBar* bar_ = nullptr;
  bool busy_ = false;
};

}  // namespace vemba
