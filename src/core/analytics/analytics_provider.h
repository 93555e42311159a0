#pragma once

#include <memory>

#include "core/analytics/analytics.h"
#include "core/analytics/no_analytics.h"
#include "core/container/container.h"

namespace vemba {

// Analytics of the run; start-up overrides it with the started service.
extern const Provider<std::shared_ptr<Analytics>> analyticsProvider;

}  // namespace vemba
