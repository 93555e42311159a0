/*
 * Maps each kind of network link to a short lower-case word. A value outside the enum reads as
 * "other", the same as NetworkLink::other, so the result is never empty.
 */
#include "core/platform/connectivity.h"

namespace vemba {

QString toString(NetworkLink link) {
  switch (link) {
    case NetworkLink::wifi: return QStringLiteral("wifi");
    case NetworkLink::ethernet: return QStringLiteral("ethernet");
    case NetworkLink::mobile: return QStringLiteral("mobile");
    case NetworkLink::vpn: return QStringLiteral("vpn");
    case NetworkLink::bluetooth: return QStringLiteral("bluetooth");
    case NetworkLink::other: return QStringLiteral("other");
    case NetworkLink::none: return QStringLiteral("none");
  }
  return QStringLiteral("other");
}

}  // namespace vemba
