#pragma once

#include "core/platform/app_lifecycle.h"

namespace vemba {

// An app lifecycle the test moves by hand.
class FakeLifecycle : public AppLifecycle {
public:
  std::optional<AppLifecycleState> current = AppLifecycleState::resumed;

  std::optional<AppLifecycleState> state() const override { return current; }
  Broadcast<AppLifecycleState> changes() override { return changes_; }
  void move(AppLifecycleState next) {
    current = next;
    changes_.add(next);
  }

private:
  Broadcast<AppLifecycleState> changes_;
};

}  // namespace vemba
