#pragma once

#include <QList>
#include <QNetworkInformation>

#include "core/platform/connectivity.h"

namespace vemba {

// The link set the system's network information backend reports for a reachability and medium.
inline QList<NetworkLink> linksFor(QNetworkInformation::Reachability reachability,
                                   QNetworkInformation::TransportMedium medium) {
  using R = QNetworkInformation::Reachability;
  using M = QNetworkInformation::TransportMedium;
  if (reachability == R::Disconnected) return {NetworkLink::none};
  switch (medium) {
    case M::Ethernet: return {NetworkLink::ethernet};
    case M::WiFi: return {NetworkLink::wifi};
    case M::Cellular: return {NetworkLink::mobile};
    case M::Bluetooth: return {NetworkLink::bluetooth};
    case M::Unknown: break;
  }
  return {NetworkLink::other};
}

}  // namespace vemba
