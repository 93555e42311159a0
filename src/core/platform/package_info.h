#pragma once

#include <QString>

#include "core/platform/platform_registry.h"

namespace vemba {

// The application's own version ("0.1.0") and build number ("1").
class PackageInfo : public PlatformPlugin {
public:
  virtual QString version() const = 0;
  virtual QString buildNumber() const = 0;
};

}  // namespace vemba
