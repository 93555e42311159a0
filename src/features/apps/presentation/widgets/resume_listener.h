#pragma once

#include <functional>

#include "core/async/broadcast.h"
#include "core/container/container.h"
#include "core/platform/app_lifecycle.h"

namespace vemba {

// Runs `onResume` each time the app comes back to the foreground, for as long as this object lives.
class ResumeListener {
public:
  ResumeListener(Container& container, std::function<void()> onResume);

private:
  Broadcast<AppLifecycleState>::Subscription subscription_;
};

}  // namespace vemba
