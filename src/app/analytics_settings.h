#pragma once

#include "app/build_settings.h"
#include "app/flavor.h"
#include "core/analytics/posthog_analytics.h"

namespace vemba {

// The analytics settings of a flavour: the prod key for prod, the stage key otherwise; one host.
AnalyticsConfig analyticsConfigFor(Flavor flavor, const BuildSettings& settings = BuildSettings::compiled());
// Those of the build's own flavour.
AnalyticsConfig resolveAnalyticsConfig(const BuildSettings& settings = BuildSettings::compiled());

}  // namespace vemba
