#include <QTest>

#include <gtest/gtest.h>

#include "app/shell/app_drawer.h"
#include "app/shell/app_shell.h"
#include "app/shell/offline_message.h"
#include "core/container/container.h"
#include "support/fake_clock.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;

TEST(OfflineBannerRules, DeviceOfflineWinsAndTheQuietPeriodHidesAll) {
  const QString offline = QStringLiteral("You're offline. Vemba will reconnect when you're back online.");
  const QString down = QStringLiteral("Can't reach Vemba right now. Reconnecting\u2026");
  const QString account = QStringLiteral("Couldn't reach Vemba. Check your connection and try again.");
  EXPECT_EQ(offlineMessage(false, true, account, true), offline);
  EXPECT_EQ(offlineMessage(false, false, account, true), account);
  EXPECT_EQ(offlineMessage(false, false, std::nullopt, true), down);
  EXPECT_EQ(offlineMessage(true, true, account, true), std::nullopt);
  EXPECT_EQ(offlineMessage(false, false, std::nullopt, false), std::nullopt);
}

struct EventsDown : ::testing::Test {
  FakeClock clock;
  Container c;
  void status(ShellEventsStatus s) {
    c.read(shellEventsStatusProvider.notifier())->setState(s);
    clock.flush();
  }
  std::optional<QString> message() { return c.read(offlineMessageProvider); }
};

TEST_F(EventsDown, TheBannerWaits120SecondsOfOneReconnectStretch) {
  c.read(eventsDownProvider);
  status(ShellEventsStatus::reconnecting);
  clock.advance(60s);
  status(ShellEventsStatus::connecting);  // still the same stretch
  clock.advance(59s);
  EXPECT_EQ(message(), std::nullopt);
  clock.advance(1s);
  EXPECT_EQ(message(), QStringLiteral("Can't reach Vemba right now. Reconnecting\u2026"));
  status(ShellEventsStatus::reconnecting);
  clock.advance(300s);
  EXPECT_TRUE(message().has_value());
  status(ShellEventsStatus::connected);
  EXPECT_EQ(message(), std::nullopt);
}

TEST_F(EventsDown, ConnectingAt119SecondsCancelsTheTimer) {
  c.read(eventsDownProvider);
  status(ShellEventsStatus::reconnecting);
  clock.advance(119s);
  status(ShellEventsStatus::connected);
  clock.advance(10s);
  EXPECT_EQ(message(), std::nullopt);
  EXPECT_FALSE(c.read(eventsDownProvider));
}

TEST(AppNavDestinationTest, IsActive) {
  struct Row {
    const char* path;
    const char* location;
    bool active;
  };
  const Row rows[] = {
      {"/", "/", true},          {"/", "/chats", false},          {"/chats", "/chats", true},
      {"/chats", "/chats/x", true}, {"/chats", "/chatsx", false},  {"/calls", "/c/abc", false},
      {"/connections", "/connections/new", true},
  };
  for (const auto& r : rows)
    EXPECT_EQ((AppNavDestination{QString::fromUtf8(r.path), {}, {}, false}.isActive(QString::fromUtf8(r.location))), r.active)
        << r.path << " at " << r.location;
  EXPECT_EQ(AppNavDestination::main().size(), 11);
  EXPECT_EQ(AppNavDestination::more().size(), 2);
  EXPECT_TRUE(AppNavDestination::main()[1].showsWaitingCount);
}

TEST(DrawerSearch, RulesAndTexts) {
  EXPECT_TRUE(drawerSearchMatches(QStringLiteral("Trip to Rome"), QString(), QStringLiteral("  ROME ")));
  EXPECT_TRUE(drawerSearchMatches(QStringLiteral("Untitled"), QStringLiteral("Booked the Hotel"), QStringLiteral("hotel")));
  EXPECT_TRUE(drawerSearchMatches(QStringLiteral("New chat"), QString(), QStringLiteral("W CH")));
  EXPECT_FALSE(drawerSearchMatches(QStringLiteral("Trip"), QStringLiteral("x"), QStringLiteral("rome")));
  EXPECT_TRUE(drawerSearchMatches(QStringLiteral("Trip"), QString(), QStringLiteral("   ")));
  EXPECT_EQ(drawerEmptyNote(QStringLiteral(" rome ")), QStringLiteral("No chats found."));
  EXPECT_EQ(drawerEmptyNote(QStringLiteral("  ")), QStringLiteral("Nothing here yet."));
}

TEST(BuildLineText, VersionAndEnvironment) {
  EXPECT_EQ(BuildLine::compose(QStringLiteral("1.2.0 (42)"), QStringLiteral("prod")), QStringLiteral("v1.2.0 (42)"));
  EXPECT_EQ(BuildLine::compose(QStringLiteral("1.2.0"), QStringLiteral("stage")), QStringLiteral("v1.2.0 \u00b7 stage"));
  EXPECT_EQ(BuildLine::compose(std::nullopt, QStringLiteral("prod")), QString());
}

}  // namespace
}  // namespace vemba
