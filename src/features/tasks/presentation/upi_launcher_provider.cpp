/*
 * Supplies the UPI apps on offer and two URI functions, a probe and a launcher, which callers read
 * through the container.
 */
#include "features/tasks/presentation/upi_launcher_provider.h"

#include "core/platform/scheme_handlers.h"

namespace vemba {

const Provider<QList<UpiApp>> upiAppsProvider("upiAppsProvider", [](Ref&) { return upi_apps::forPlatform(); });

const Provider<UpiUriCheck> upiProbeProvider("upiProbeProvider", [](Ref&) {
  return UpiUriCheck([](QString uri) -> QCoro::Task<bool> {
    const qsizetype colon = uri.indexOf(u':');
    co_return colon > 0 && hasSchemeHandler(uri.left(colon));
  });
});

const Provider<UpiUriCheck> upiLauncherProvider("upiLauncherProvider", [](Ref&) {
  return UpiUriCheck([](QString uri) -> QCoro::Task<bool> { co_return openWithSchemeHandler(uri); });
});

}  // namespace vemba
