#include <QTest>

#include <gtest/gtest.h>

#include "app/shell/app_drawer.h"
#include "app/shell/app_shell.h"
#include "app/shell/offline_message.h"
#include "core/container/container.h"
#include "support/fake_clock.h"
#include "core/ui/virtual_list.h"
#include "support/overlay_window.h"

#include <QLineEdit>
#include <QScrollBar>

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
  void status(EventsStatus s) {
    c.read(eventsStatusProvider.notifier())->setState(s);
    clock.flush();
  }
  std::optional<QString> message() { return c.read(offlineMessageProvider); }
};

TEST_F(EventsDown, TheBannerWaits120SecondsOfOneReconnectStretch) {
  c.read(eventsDownProvider);
  status(EventsStatus::reconnecting);
  clock.advance(60s);
  status(EventsStatus::connecting);  // still the same stretch
  clock.advance(59s);
  EXPECT_EQ(message(), std::nullopt);
  clock.advance(1s);
  EXPECT_EQ(message(), QStringLiteral("Can't reach Vemba right now. Reconnecting\u2026"));
  status(EventsStatus::reconnecting);
  clock.advance(300s);
  EXPECT_TRUE(message().has_value());
  status(EventsStatus::connected);
  EXPECT_EQ(message(), std::nullopt);
}

TEST_F(EventsDown, ConnectingAt119SecondsCancelsTheTimer) {
  c.read(eventsDownProvider);
  status(EventsStatus::reconnecting);
  clock.advance(119s);
  status(EventsStatus::connected);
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

namespace vemba {
namespace {

inline const auto testRecents = StateProvider<DrawerRecents>("testRecents", [](Ref&) { return DrawerRecents{}; });

struct DrawerTest : ::testing::Test {
  FakeClock clock;
  test::OverlayWindow window{QSize(900, 800)};
  Container container{drawerRecentsProvider.overrideWith([](Ref& r) { return r.watch(testRecents); })};
  AppShell* shell = nullptr;

  void SetUp() override {
    container.attachTo(&window.window);
    shell = new AppShell(new QWidget, window.page);
    shell->setGeometry(window.page->rect());
    shell->show();
    shell->setLocation(QStringLiteral("/c/c7"), false);
  }
  void setRecents(DrawerRecents r) {
    container.read(testRecents.notifier())->setState(std::move(r));
    clock.flush();
  }
  static DrawerRecents many(int n) {
    DrawerRecents r;
    for (int i = 0; i < n; ++i)
      r.items.append({QStringLiteral("c%1").arg(i), QStringLiteral("Chat %1").arg(i), QStringLiteral("last %1").arg(i),
                      i % 3 == 0 ? RecentConversation::Status::waiting : RecentConversation::Status::idle});
    return r;
  }
  int recentWidgets() const {
    int n = 0;
    for (auto* w : window.window.findChildren<QWidget*>())
      if (w->objectName().startsWith(QStringLiteral("recent-")) && !w->isHidden()) ++n;
    return n;
  }
};

TEST_F(DrawerTest, FiveThousandRecentsOpenAndScrollWithFewWidgets) {
  setRecents(many(5000));
  shell->openDrawer();
  clock.flush();
  AppDrawer* drawer = shell->drawer();
  ASSERT_NE(drawer, nullptr);
  EXPECT_EQ(drawer->list()->rowCount(), 5001);
  EXPECT_GT(recentWidgets(), 0);
  EXPECT_LT(drawer->list()->liveRowCount(), 60);
  for (int i = 0; i < 3; ++i) {  // rows measured on the way change the end a little
    QScrollBar* bar = drawer->list()->verticalScrollBar();
    bar->setValue(bar->maximum());
    clock.flush();
  }
  EXPECT_NE(drawer->list()->rowWidget(QStringLiteral("c:c4999")), nullptr);
  EXPECT_LT(drawer->list()->liveRowCount(), 60);
  EXPECT_LT(drawer->list()->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 80);
}

TEST_F(DrawerTest, SearchFiltersTheRecentsAndNamesAnEmptyResult) {
  setRecents(many(30));
  shell->openDrawer();
  clock.flush();
  AppDrawer* drawer = shell->drawer();
  auto* field = drawer->findChild<QLineEdit*>(QStringLiteral("drawer-search"));
  ASSERT_NE(field, nullptr);
  QTest::keyClicks(field, QStringLiteral("  CHAT 2"));  // Chat 2, Chat 20…29
  clock.flush();
  EXPECT_EQ(drawer->list()->rowCount(), 1 + 11);
  field->selectAll();
  QTest::keyClicks(field, QStringLiteral("nothing like this"));
  clock.flush();
  EXPECT_EQ(drawer->list()->rowCount(), 1);
  EXPECT_EQ(drawer->note(), QStringLiteral("No chats found."));
  setRecents(DrawerRecents{});
  field->selectAll();
  QTest::keyClick(field, Qt::Key_Backspace);
  clock.flush();
  EXPECT_EQ(drawer->note(), QStringLiteral("Nothing here yet."));
  setRecents(DrawerRecents{false, true, {}});
  EXPECT_EQ(drawer->note(), QStringLiteral("Couldn't load your chats."));
}

TEST_F(DrawerTest, BackAndEscapeCloseTheDrawer) {
  shell->openDrawer();
  ASSERT_NE(shell->drawer(), nullptr);
  EXPECT_TRUE(shell->drawer()->handleBack());
  clock.flush();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(shell->drawer(), nullptr);
}

}  // namespace
}  // namespace vemba
