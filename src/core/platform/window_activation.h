#pragma once

#include "core/platform/platform_registry.h"

namespace vemba {

// Brings the app's window to the front (shown, restored from minimised, focused).
class WindowActivation : public PlatformPlugin {
public:
  virtual void bringToFront() = 0;
};

}  // namespace vemba
