#pragma once

#include <memory>

#include "core/container/container.h"
#include "core/remote_config/default_remote_config.h"
#include "core/remote_config/remote_config.h"

namespace vemba {

// The remote switches of the run; start-up overrides it.
extern const Provider<std::shared_ptr<RemoteConfig>> remoteConfigProvider;

}  // namespace vemba
