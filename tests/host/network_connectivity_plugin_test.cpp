#include "plugins/network_connectivity_plugin.h"

#include "net/network_links.h"

#include <gtest/gtest.h>

#include "core/async/scheduler.h"
#include "support/task_outcome.h"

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

// Start-up loads the backend after its first frame; a check asked before that waits for it rather than
// failing or reporting no link.
TEST(NetworkConnectivityPlugin, ACheckBeforeTheBackendLoadsWaitsForIt) {
  NetworkConnectivityPlugin plugin(false);
  EXPECT_TRUE(plugin.isAvailable());
  auto check = testing::start(plugin.check());
  Scheduler::drain();
  EXPECT_FALSE(check->done);
  plugin.start();
  Scheduler::drain();
  ASSERT_TRUE(check->done);
  // This machine may have no NetworkManager: then the check fails as an unstarted one would have.
  EXPECT_EQ(check->error == nullptr, plugin.isAvailable());
  if (check->value) {
    EXPECT_FALSE(check->value->isEmpty());
  }
}

}  // namespace vemba
