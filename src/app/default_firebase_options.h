#pragma once

#include "app/build_settings.h"
#include "app/flavor.h"

namespace vemba {

// The Firebase options set of a flavour; the desktop build uses the set made for Apple platforms.
class DefaultFirebaseOptions {
public:
  DefaultFirebaseOptions() = delete;

  static FirebaseOptions currentPlatform(const BuildSettings& settings = BuildSettings::compiled());
  static FirebaseOptions forFlavor(Flavor flavor, const BuildSettings& settings = BuildSettings::compiled());
};

}  // namespace vemba
