#pragma once

#include <memory>

#include "core/container/container.h"
#include "core/remote_config/default_remote_config.h"
#include "core/remote_config/remote_config.h"

namespace vemba {

// The remote switches of the run; start-up overrides it.
inline const auto remoteConfigProvider = Provider<std::shared_ptr<RemoteConfig>>(
    "remoteConfigProvider",
    [](Ref&) -> std::shared_ptr<RemoteConfig> { return std::make_shared<DefaultRemoteConfig>(); });

}  // namespace vemba
