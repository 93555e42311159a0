/*
 * Looks up the link opener in the global platform registry, where a host registers it.
 */
#include "core/platform/url_launcher.h"

namespace vemba {

const Provider<std::shared_ptr<UrlLauncher>> urlLauncherProvider = Provider<std::shared_ptr<UrlLauncher>>(
    "urlLauncherProvider", [](Ref&) { return PlatformRegistry::global().find<UrlLauncher>(); });

}  // namespace vemba
