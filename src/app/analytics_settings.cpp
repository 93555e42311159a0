/*
 * Picks the analytics key by flavour and trims key and host, so whitespace around a build setting
 * does not end up in the configuration.
 */
#include "app/analytics_settings.h"

namespace vemba {

AnalyticsConfig analyticsConfigFor(Flavor flavor, const BuildSettings& settings) {
  return AnalyticsConfig{
      .projectKey = (flavor == Flavor::prod ? settings.analyticsProdKey : settings.analyticsStageKey).trimmed(),
      .host = settings.analyticsHost.trimmed(),
  };
}

AnalyticsConfig resolveAnalyticsConfig(const BuildSettings& settings) {
  return analyticsConfigFor(Flavor::resolve(settings), settings);
}

}  // namespace vemba
