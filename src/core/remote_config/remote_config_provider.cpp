/*
 * Gives a DefaultRemoteConfig, shared through its pointer, wherever no override of the provider is
 * in place.
 */
#include "core/remote_config/remote_config_provider.h"

namespace vemba {

const Provider<std::shared_ptr<RemoteConfig>> remoteConfigProvider = Provider<std::shared_ptr<RemoteConfig>>(
    "remoteConfigProvider",
    [](Ref&) -> std::shared_ptr<RemoteConfig> { return std::make_shared<DefaultRemoteConfig>(); });

}  // namespace vemba
