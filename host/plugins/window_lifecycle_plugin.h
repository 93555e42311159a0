#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "core/platform/app_lifecycle.h"

namespace vemba {

// The lifecycle a window's visibility and focus mean: minimised or hidden → paused; shown → resumed;
// visible without focus → inactive only when it was resumed (a window shown behind another one is
// still back in front of the user).
AppLifecycleState lifecycleFor(bool visible, bool minimized, bool active, std::optional<AppLifecycleState> previous);

// The app lifecycle from the main window's show, hide, minimise and activation events.
class WindowLifecyclePlugin : public QObject, public AppLifecycle {
  Q_OBJECT

public:
  explicit WindowLifecyclePlugin(QWidget* window);

  std::optional<AppLifecycleState> state() const override { return state_; }
  Broadcast<AppLifecycleState> changes() override { return changes_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void update();

  QPointer<QWidget> window_;
  std::optional<AppLifecycleState> state_;
  Broadcast<AppLifecycleState> changes_;
};

}  // namespace vemba
