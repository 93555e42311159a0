/*
 * The default reader gives no location for whatever link it is asked about.
 */
#include "core/navigation/link_locations.h"

namespace vemba {

const Provider<LinkLocation> linkLocationProvider = Provider<LinkLocation>(
    "linkLocationProvider", [](Ref&) { return LinkLocation([](const QUrl&) { return std::optional<QString>(); }); });

}  // namespace vemba
