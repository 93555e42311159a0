#pragma once

#include <QString>

#include <optional>

#include "core/async/broadcast.h"
#include "core/platform/platform_registry.h"

namespace vemba {

// The application's lifecycle as the app logic sees it. On the desktop: the window minimised or
// hidden is hidden then paused, shown again is resumed, and losing focus to another window is only
// inactive (the app is still in front of the user).
enum class AppLifecycleState { detached, resumed, inactive, hidden, paused };

QString toString(AppLifecycleState state);

class AppLifecycle : public PlatformPlugin {
public:
  // Nothing until the window has been shown once.
  virtual std::optional<AppLifecycleState> state() const = 0;
  virtual Broadcast<AppLifecycleState> changes() = 0;
};

// Stands in where the host registers none: always in front, never changes.
class SteadyLifecycle : public AppLifecycle {
public:
  std::optional<AppLifecycleState> state() const override { return AppLifecycleState::resumed; }
  Broadcast<AppLifecycleState> changes() override { return changes_; }

private:
  Broadcast<AppLifecycleState> changes_;
};

}  // namespace vemba
