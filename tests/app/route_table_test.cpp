#include <gtest/gtest.h>

#include "app/routing/app_router.h"

namespace vemba {
namespace {

// Every route of the table leads to its own screen: none is left on the shared "not built" page.
TEST(RouteTableTest, NoRouteShowsTheNotBuiltPage) {
  const RouterConfig config = appRouterConfig();
  ASSERT_FALSE(config.routes.isEmpty());
  ASSERT_TRUE(config.shell.has_value());
  EXPECT_EQ(notBuiltScreens(), QStringList());
}

}  // namespace
}  // namespace vemba
