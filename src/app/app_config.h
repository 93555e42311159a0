#pragma once

#include <QString>

#include <optional>

#include "app/build_settings.h"
#include "app/flavor.h"

namespace vemba {

// The build's API environment and base address. Every function reads the compiled settings unless
// given others (tests).
class AppConfig {
public:
  AppConfig() = delete;

  // The start-up configuration error: the flavour mismatch when there is one, else, in an optimised
  // build, the release check of the resolved flavour's environment.
  static std::optional<QString> configError(const BuildSettings& settings = BuildSettings::compiled());
  static std::optional<QString> flavorMismatchError(Flavor flavor,
                                                    const BuildSettings& settings = BuildSettings::compiled());
  static std::optional<QString> releaseConfigError(const QString& env);
  // "local" when VEMBA_ENV says so, otherwise the flavour's name.
  static QString envFor(Flavor flavor, const BuildSettings& settings = BuildSettings::compiled());
  // Throws StateError with the release check's text for "local" in an optimised build.
  static QString resolveBaseUrl(const QString& env, const BuildSettings& settings = BuildSettings::compiled());
  static QString apiBaseUrl(const BuildSettings& settings = BuildSettings::compiled());
  // "prod", "stage", "local", the host, or the text itself when it has no host.
  static QString labelFor(const QString& baseUrl, const BuildSettings& settings = BuildSettings::compiled());
  static QString envLabel(const BuildSettings& settings = BuildSettings::compiled());
};

}  // namespace vemba
