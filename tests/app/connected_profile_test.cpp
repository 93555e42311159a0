/*
 * Feeds a scripted apps reply through the container and checks the properties
 * connectedProfileProvider derives from it: empty while loading, filled once the list is known,
 * and unchanged after a failed reload.
 */
#include <gtest/gtest.h>

#include "app/connected_profile.h"
#include "features/apps/presentation/apps_notifier.h"
#include "support/fake_clock.h"
#include "support/task_outcome.h"
#include "support/signed_in_container.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;
using Reply = FakeHttpClient::Reply;

TEST(ConnectedProfileApps, TheConnectedAppsAndTheirAccountsOnceTheListIsKnown) {
  FakeClock clock;
  test::SignedInServices services;
  services.http->on(
      "GET", "/v1/apps",
      {Reply::json(Json{{"items",
                         {{{"slug", "slack"}, {"connected", true}, {"accounts", {{{"id", "1"}}, {{"id", "2"}}, {{"id", "3"}}}}},
                          {{"slug", "gmail"}, {"connected", true}},
                          {{"slug", "notion"}, {"connected", false}, {"accounts", {{{"id", "4"}}}}}}}}),
       Reply::status(500)});
  Container container(services.overrides());
  // Held to the end of the test, so the provider has a listener between the reads.
  auto keep = container.listen(connectedProfileProvider, [](const auto&) {});
  EXPECT_EQ(container.read(connectedProfileProvider)->properties, Json::object()) << "unknown while loading";
  clock.flush();
  // Slack brings 3 accounts and Gmail, which lists none, counts as 1, so 4 in all; Notion is not
  // connected, so its account is left out. The slugs come sorted, not in reply order.
  const Json expected = Json::parse(R"({"connected_apps":["gmail","slack"],"connected_apps_count":2,
                                        "connected_accounts_count":4})");
  EXPECT_EQ(container.read(connectedProfileProvider)->properties, expected);
  // A failed reload keeps the last list.
  auto refreshed = testing::start(container.read(appsProvider.notifier())->refresh());
  clock.advance(10s);
  clock.flush();
  EXPECT_EQ(container.read(connectedProfileProvider)->properties, expected);
}

}  // namespace
}  // namespace vemba
