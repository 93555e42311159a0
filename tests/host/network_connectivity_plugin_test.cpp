#include "plugins/network_connectivity_plugin.h"

#include <gtest/gtest.h>

namespace vemba {

TEST(NetworkConnectivityPlugin, ReportsNoneOnlyWhenDisconnected) {
  using R = QNetworkInformation::Reachability;
  using M = QNetworkInformation::TransportMedium;
  struct Case {
    R reachability;
    M medium;
    QList<NetworkLink> links;
  };
  const Case cases[] = {
      {R::Online, M::WiFi, {NetworkLink::wifi}},
      {R::Online, M::Ethernet, {NetworkLink::ethernet}},
      {R::Site, M::Cellular, {NetworkLink::mobile}},
      {R::Local, M::Bluetooth, {NetworkLink::bluetooth}},
      // Reachability the backend cannot tell still counts as a link: the app then treats itself as online.
      {R::Unknown, M::Unknown, {NetworkLink::other}},
      {R::Disconnected, M::WiFi, {NetworkLink::none}},
  };
  for (const auto& c : cases) EXPECT_EQ(linksFor(c.reachability, c.medium), c.links) << int(c.reachability);
}

}  // namespace vemba
