/*
 * Registers three plugins and checks both ways of looking them up, by name and by service type,
 * with nullptr for what is not there.
 */
#include "core/platform/platform_registry.h"

#include <gtest/gtest.h>

#include "core/platform/inert_plugin.h"
#include "support/fake_clipboard.h"
#include "support/in_memory_preference_store.h"

namespace vemba {

TEST(PlatformRegistry, KeepsTheOrderAndLetsALaterServiceShadowAnEarlierOne) {
  PlatformRegistry registry;
  auto host = std::make_shared<FakeClipboard>();
  auto fake = std::make_shared<FakeClipboard>();
  registry.registerPlugin(QStringLiteral("B"), std::make_shared<InertPlugin>());
  registry.registerPlugin(QStringLiteral("A"), host);
  registry.registerPlugin(QStringLiteral("C"), fake);
  EXPECT_EQ(registry.names(), QStringList({"B", "A", "C"}));
  // A and C are both clipboards. C was registered later, so it wins the search by type, while A
  // stays reachable by name.
  EXPECT_EQ(registry.find<Clipboard>(), fake);
  EXPECT_EQ(registry.plugin(QStringLiteral("A")), host);
  EXPECT_FALSE(registry.plugin(QStringLiteral("B"))->isAvailable());
  EXPECT_EQ(registry.plugin(QStringLiteral("missing")), nullptr);
  EXPECT_EQ(registry.find<PreferenceStorePlatform>(), nullptr);
}

}  // namespace vemba
