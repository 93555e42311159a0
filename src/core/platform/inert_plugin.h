#pragma once

#include "core/platform/platform_registry.h"

namespace vemba {

// Stands in for a service this desktop does not provide yet: it is registered under its name so that
// the registration order stays complete, and says it is unavailable.
class InertPlugin : public PlatformPlugin {
public:
  bool isAvailable() const override { return false; }
};

}  // namespace vemba
