/*
 * Until an override replaces it, this provider hands out NoAnalytics, so callers need no null
 * check.
 */
#include "core/analytics/analytics_provider.h"

namespace vemba {

const Provider<std::shared_ptr<Analytics>> analyticsProvider = Provider<std::shared_ptr<Analytics>>(
    "analyticsProvider", [](Ref&) -> std::shared_ptr<Analytics> { return std::make_shared<NoAnalytics>(); });

}  // namespace vemba
