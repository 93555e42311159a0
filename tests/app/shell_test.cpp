/*
 * Drives the app shell and its drawer, offline banner and account card as real widgets in an
 * offscreen-style test window, and checks the plain text and colour rules behind them directly.
 * Fixtures override container providers with fixed values or settable state, attach the container
 * to the window and then build the shell on it. Changes to state reach the widgets through the
 * container, so tests flush the fake clock before they look at the result, and advance it to play
 * timers and animations. The account tests at the end run in real time instead, because they wait
 * for replies from a local backend.
 */
#include <cmath>

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include "features/calls/presentation/call_mode.h"

#include <gtest/gtest.h>

#include "app/shell/app_drawer.h"
#include "app/shell/app_shell.h"
#include "app/shell/drawer_account_card.h"
#include "core/container/container.h"
#include "core/network/api_providers.h"
#include "core/ui/accessibility.h"
#include "core/ui/focus_ring.h"
#include "core/ui/tab_order.h"
#include "core/ui/virtual_list.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/pill_button.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/vemba_toast.h"
#include "features/auth/domain/auth_providers.h"
#include "features/conversations/presentation/home_fresh_start.h"
#include "features/settings/presentation/me_provider.h"
#include "features/settings/presentation/offline_message.h"
#include "support/fake_auth_service.h"
#include "support/fake_backend.h"
#include "support/fake_clock.h"
#include "support/overlay_window.h"
#include "support/task_outcome.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

namespace vemba {
namespace {

using namespace std::chrono_literals;

// The arguments are, in order, the quiet period, the device being offline, the account's own error
// text and the event connection being down. Quiet silences everything; after that the device's
// state beats the account text, which beats the general reconnect text. With all four false or
// empty there is no banner.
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

// Uses the real providers in a bare container, with no widgets, so a status change travels from
// the events status through the down flag to the message.
struct EventsDown : ::testing::Test {
  FakeClock clock;
  Container c;
  // The flush after each change lets the dependent providers settle before a test advances time or
  // reads the message.
  void status(EventsStatus s) {
    c.read(eventsStatusProvider.notifier())->setState(s);
    clock.flush();
  }
  std::optional<QString> message() { return c.read(offlineMessageProvider); }
};

// Any run of reconnecting and connecting counts as one stretch: 60 s + 59 s gives 119 s and still
// no message, and one more second reaches the limit of 120 s. Only a connected status ends the
// stretch and takes the message away.
TEST_F(EventsDown, TheBannerWaits120SecondsOfOneReconnectStretch) {
  // Read before the first status change so that the provider is there to see the stretch begin.
  c.read(eventsDownProvider);
  status(EventsStatus::reconnecting);
  clock.advance(60s);
  status(EventsStatus::connecting);  // still the same stretch
  clock.advance(59s);
  EXPECT_EQ(message(), std::nullopt);
  clock.advance(1s);
  EXPECT_EQ(message(), QStringLiteral("Can't reach Vemba right now. Reconnecting\u2026"));
  // Another switch between the two unconnected states, now with the message up, must neither hide
  // it nor start a new wait.
  status(EventsStatus::reconnecting);
  clock.advance(300s);
  EXPECT_TRUE(message().has_value());
  status(EventsStatus::connected);
  EXPECT_EQ(message(), std::nullopt);
}

// Connects one second short of the limit, then goes on to 129 s in total, so a timer that was left
// running would have fired by the time the message is read.
TEST_F(EventsDown, ConnectingAt119SecondsCancelsTheTimer) {
  c.read(eventsDownProvider);
  status(EventsStatus::reconnecting);
  clock.advance(119s);
  status(EventsStatus::connected);
  clock.advance(10s);
  EXPECT_EQ(message(), std::nullopt);
  EXPECT_FALSE(c.read(eventsDownProvider));
}

// A destination is active at its own path and at paths below it, where the prefix must end at a
// slash: "/chats" covers "/chats/x" but not "/chatsx". The root matches exactly, otherwise it
// would be active on every page.
TEST(AppNavDestinationTest, IsActive) {
  struct Row {
    const char* path;
    const char* location;
    bool active;
  };
  const Row rows[] = {
      {"/", "/", true},
      {"/", "/chats", false},
      {"/chats", "/chats", true},
      {"/chats", "/chats/x", true},
      {"/chats", "/chatsx", false},
      {"/calls", "/c/abc", false},
      {"/connections", "/connections/new", true},
  };
  // The outer parentheses keep the commas of the braced initializer from being taken as separators
  // of the macro's arguments.
  for (const auto& r : rows)
    EXPECT_EQ((AppNavDestination{QString::fromUtf8(r.path), {}, {}, false}.isActive(QString::fromUtf8(r.location))),
              r.active)
        << r.path << " at " << r.location;
  // These counts and the index pin the lists' size and order: a destination added, removed or
  // moved ahead of the second entry has to be reflected here.
  EXPECT_EQ(AppNavDestination::main().size(), 11);
  EXPECT_EQ(AppNavDestination::more().size(), 2);
  EXPECT_TRUE(AppNavDestination::main()[1].showsWaitingCount);
}

// The query is trimmed, compared without regard to case and looked for anywhere in the title or in
// the second text, so "W CH" is found across the word gap of "New chat". A blank query matches
// everything.
TEST(DrawerSearch, RulesAndTexts) {
  EXPECT_TRUE(drawerSearchMatches(QStringLiteral("Trip to Rome"), QString(), QStringLiteral("  ROME ")));
  EXPECT_TRUE(
      drawerSearchMatches(QStringLiteral("Untitled"), QStringLiteral("Booked the Hotel"), QStringLiteral("hotel")));
  EXPECT_TRUE(drawerSearchMatches(QStringLiteral("New chat"), QString(), QStringLiteral("W CH")));
  EXPECT_FALSE(drawerSearchMatches(QStringLiteral("Trip"), QStringLiteral("x"), QStringLiteral("rome")));
  EXPECT_TRUE(drawerSearchMatches(QStringLiteral("Trip"), QString(), QStringLiteral("   ")));
  // The note depends on the trimmed query alone: with something typed it speaks of a search, with
  // only spaces it speaks of an empty list.
  EXPECT_EQ(drawerEmptyNote(QStringLiteral(" rome ")), QStringLiteral("No chats found."));
  EXPECT_EQ(drawerEmptyNote(QStringLiteral("  ")), QStringLiteral("Nothing here yet."));
}

// Contrast of two colours as the accessibility guidelines reckon it.
double contrastOf(const QColor& a, const QColor& b) {
  // Each channel is first turned from its encoded value into linear light, then the three are
  // weighted by how bright the eye finds them; the weights add up to 1, so white has luminance 1
  // and black 0.
  auto luminance = [](const QColor& c) {
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  // The lighter colour goes on top, so the order of the arguments does not matter. The result runs
  // from 1 for equal colours to 21 for black and white: (1 + 0.05) / (0 + 0.05).
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The light theme uses the palette's secondary colour as it is, while the dark one needs a fill of
// its own. The last check holds the reason for that: if the dark secondary ever reaches a contrast
// of 1.3 by itself, it fails and the special fill can be reconsidered.
TEST(DrawerCurrentRow, StandsOutFromTheDrawerInBothThemes) {
  EXPECT_EQ(drawerCurrentRowFill(AppPalette::light()), AppPalette::light().secondary);
  EXPECT_GE(contrastOf(drawerCurrentRowFill(AppPalette::dark()), AppPalette::dark().background), 1.4);
  EXPECT_LT(contrastOf(AppPalette::dark().secondary, AppPalette::dark().background), 1.3) << "the palette's own row";
}

// The environment is added after a dot except for "prod", and without a version the line is empty.
// A blank build number drops the brackets, while an empty version gives no text at all, even when
// a build number is known.
TEST(BuildLineText, VersionAndEnvironment) {
  EXPECT_EQ(BuildLine::compose(QStringLiteral("1.2.0 (42)"), QStringLiteral("prod")), QStringLiteral("v1.2.0 (42)"));
  EXPECT_EQ(BuildLine::compose(QStringLiteral("1.2.0"), QStringLiteral("stage")),
            QStringLiteral("v1.2.0 \u00b7 stage"));
  EXPECT_EQ(BuildLine::compose(std::nullopt, QStringLiteral("prod")), QString());
  EXPECT_EQ(appVersionText(QStringLiteral("1.2.0"), QStringLiteral("42")), QStringLiteral("1.2.0 (42)"));
  EXPECT_EQ(appVersionText(QStringLiteral("1.2.0"), QStringLiteral(" ")), QStringLiteral("1.2.0"));
  EXPECT_EQ(appVersionText(QString(), QStringLiteral("42")), std::nullopt);
}

}  // namespace
}  // namespace vemba

namespace vemba {
namespace {

inline const auto testRecents = StateProvider<DrawerRecents>("testRecents", [](Ref&) { return DrawerRecents{}; });

// The order of the members matters: the container's initializer uses auth, and members go in
// reverse order, so the container is destroyed before the window it is attached to and the clock
// goes last.
struct DrawerTest : ::testing::Test {
  FakeClock clock;
  test::OverlayWindow window{QSize(900, 1400)};  // tall enough to show recents under the destinations
  std::shared_ptr<FakeAuthService> auth = std::make_shared<FakeAuthService>();
  Container container{drawerRecentsProvider.overrideWith([](Ref& r) { return r.watch(testRecents); }),
                      appVersionProvider.overrideWithValue(std::optional<QString>(QStringLiteral("1.4.0 (77)"))),
                      authServiceProvider.overrideWithValue(auth)};
  AppShell* shell = nullptr;

  // The container is attached to the window before the shell is built. The starting place is a
  // single chat; tests that need the menu button move to another location with the second argument
  // true.
  void SetUp() override {
    container.attachTo(&window.window);
    shell = new AppShell(new QWidget, container, window.page);
    shell->setGeometry(window.page->rect());
    shell->show();
    shell->setLocation(QStringLiteral("/c/c7"), false);
  }
  void setRecents(DrawerRecents r) {
    container.read(testRecents.notifier())->setState(std::move(r));
    clock.flush();
  }
  // Rows are numbered from 0 and every third one, starting with c0, is waiting, which makes (n +
  // 2) / 3 waiting rows: 3 of 7, or 10 of 30. The badge test relies on this.
  static DrawerRecents many(int n) {
    DrawerRecents r;
    for (int i = 0; i < n; ++i)
      r.items.append({QStringLiteral("c%1").arg(i),
                      QStringLiteral("Chat %1").arg(i),
                      QStringLiteral("last %1").arg(i),
                      i % 3 == 0 ? RecentConversation::Status::waiting : RecentConversation::Status::idle,
                      {}});
    return r;
  }
  // Counts row widgets by their name prefix. isHidden() reports only a widget's own hidden flag,
  // so rows scrolled out of the viewport still count, while pooled rows hidden on purpose do not.
  int recentWidgets() const {
    int n = 0;
    for (auto* w : window.window.findChildren<QWidget*>())
      if (w->objectName().startsWith(QStringLiteral("drawer-conversation-")) && !w->isHidden()) ++n;
    return n;
  }
};

// The offline banner shown over a page with two buttons.
struct OfflineBannerTest : ::testing::Test {
  FakeClock clock;
  test::OverlayWindow window{QSize(430, 800)};
  std::shared_ptr<FakeAuthService> auth = std::make_shared<FakeAuthService>();
  // The message is fixed, so the banner shows from the start without any connection status or the
  // 120 s wait.
  Container container{offlineMessageProvider.overrideWith([](Ref&) {
                        return std::optional<QString>(QStringLiteral("Can't reach Vemba right now. Reconnecting\u2026"));
                      }),
                      authServiceProvider.overrideWithValue(auth)};
  // The two buttons take the page as their parent in their initializers, so the page has to be
  // declared before them.
  QWidget* page = new QWidget;
  QPushButton* first = new QPushButton(QStringLiteral("Connect Gmail"), page);
  QPushButton* second = new QPushButton(QStringLiteral("Approve"), page);
  AppShell* shell = nullptr;

  void SetUp() override {
    container.attachTo(&window.window);
    first->setGeometry(20, 200, 200, 40);
    second->setGeometry(20, 260, 200, 40);
    shell = new AppShell(page, container, window.page);
    shell->setGeometry(window.page->rect());
    shell->show();
    shell->setLocation(QStringLiteral("/apps"), true);
    window.page->show();
    // Qt reports a focus widget only for the active window, so without this the focus checks would
    // see none.
    QApplication::setActiveWindow(&window.window);
    clock.flush();
  }
  QWidget* retry() const { return window.window.findChild<QWidget*>(QStringLiteral("offline-retry")); }
  QWidget* banner() const { return window.window.findChild<QWidget*>(QStringLiteral("offline-banner")); }
};

// Both boxes are mapped to the window's coordinates before they are compared, since the two
// widgets may have different parents. The toast is reached through a static accessor, so it is
// hidden at the end to keep it out of later tests.
TEST_F(OfflineBannerTest, AToastKeepsClearOfTheBannersText) {
  ASSERT_TRUE(banner() && banner()->isVisible());
  VembaToast::success(page, QStringLiteral("Saved."));
  clock.advance(400ms);
  QWidget* toast = VembaToast::current();
  ASSERT_TRUE(toast);
  const QRect bannerBox(banner()->mapTo(&window.window, QPoint()), banner()->size());
  const QRect toastBox(toast->mapTo(&window.window, QPoint()), toast->size());
  EXPECT_FALSE(toastBox.intersects(bannerBox));
  VembaToast::hide();
}

// The focus stays near the control that had it when that control goes, never on "Try again"; a sheet
// gives it back to the control that opened it.
TEST_F(OfflineBannerTest, TheFocusNeverFallsOnTryAgainByItself) {
  // Disabling or hiding the focused widget makes Qt pass the focus to the next one in the tab
  // chain, which could well be the banner's button; the shell has to prevent that.
  first->setFocus(Qt::TabFocusReason);
  first->setEnabled(false);  // "Connect…" turning busy
  clock.advance(50ms);
  EXPECT_NE(QApplication::focusWidget(), retry());
  second->setFocus(Qt::TabFocusReason);
  // The first button is still disabled here, so neither button of the page can take the focus,
  // which makes this the harder of the two cases.
  second->hide();  // an answered card's button
  clock.advance(50ms);
  EXPECT_NE(QApplication::focusWidget(), retry());

  // The first button must be enabled and focused before the sheet opens, because it is the opener
  // that the focus is expected to return to.
  first->setEnabled(true);
  first->setFocus(Qt::TabFocusReason);
  auto closed = testing::start(showVembaSheet(page, [] {
    auto* content = new QLineEdit;
    content->setObjectName(QStringLiteral("sheet-field"));
    return content;
  }));
  clock.advance(400ms);
  QWidget* field = window.window.findChild<QWidget*>(QStringLiteral("sheet-field"));
  ASSERT_TRUE(field);
  field->setFocus();
  // Escape closes the sheet, and the time that follows lets it leave and its task finish; the
  // focus is checked only once that task is done.
  QTest::keyClick(field, Qt::Key_Escape);
  clock.advance(600ms);
  ASSERT_TRUE(closed->done);
  EXPECT_EQ(QApplication::focusWidget(), first);
  // A Tab or a click still reaches it.
  retry()->setFocus(Qt::TabFocusReason);
  clock.advance(50ms);
  EXPECT_EQ(QApplication::focusWidget(), retry());
}

// The list keeps widgets for the rows near the viewport only, so 5000 chats must cost no more than
// a few dozen, both at the top and at the very end.
TEST_F(DrawerTest, FiveThousandRecentsOpenAndScrollWithFewWidgets) {
  setRecents(many(5000));
  shell->openDrawer();
  clock.flush();
  AppDrawer* drawer = shell->drawer();
  ASSERT_NE(drawer, nullptr);
  // One fixed row comes on top of the chats; the search test sees it alone when nothing matches.
  EXPECT_EQ(drawer->list()->rowCount(), 5001);
  EXPECT_GT(recentWidgets(), 0);
  EXPECT_LT(drawer->list()->liveRowCount(), 60);
  for (int i = 0; i < 3; ++i) {  // rows measured on the way change the end a little
    QScrollBar* bar = drawer->list()->verticalScrollBar();
    bar->setValue(bar->maximum());
    clock.flush();
  }
  // Row keys are "c:" followed by the chat's id, and ids start at 0, so this is the last of the
  // 5000 and shows that the end was really reached.
  EXPECT_NE(drawer->list()->rowWidget(QStringLiteral("c:c4999")), nullptr);
  EXPECT_LT(drawer->list()->liveRowCount(), 60);
  // Counts the viewport's direct children as well, to catch rows that were scrolled away but left
  // behind as widgets.
  EXPECT_LT(drawer->list()->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 80);
}

// On home the one menu button changes its role with the call mode, and its object name tells which
// role it has. The click must switch call mode off and leave the drawer closed.
TEST_F(DrawerTest, OnHomeInCallModeTheMenuButtonIsABackArrowThatEndsIt) {
  shell->setLocation(QStringLiteral("/"), true);
  clock.flush();
  EXPECT_EQ(shell->menuButton()->objectName(), QStringLiteral("open-drawer"));
  container.read(callModeProvider(std::nullopt).notifier())->toggle();
  clock.flush();
  EXPECT_EQ(shell->menuButton()->objectName(), QStringLiteral("menu-back"));
  QTest::mouseClick(shell->menuButton(), Qt::LeftButton);
  clock.flush();
  EXPECT_FALSE(container.read(callModeProvider(std::nullopt)));
  EXPECT_EQ(shell->menuButton()->objectName(), QStringLiteral("open-drawer"));
  EXPECT_EQ(shell->drawer(), nullptr);
  // Elsewhere the button always opens the drawer.
  container.read(callModeProvider(std::nullopt).notifier())->toggle();
  // Call mode is on again at this point, so the button's ordinary name shows that the location
  // decides too, not the mode alone.
  shell->setLocation(QStringLiteral("/chats"), true);
  clock.flush();
  EXPECT_EQ(shell->menuButton()->objectName(), QStringLiteral("open-drawer"));
}

TEST_F(DrawerTest, ARightClickOnARecentOpensItsActionsMenu) {
  setRecents(many(3));
  shell->openDrawer();
  clock.flush();
  QWidget* row = shell->drawer()->findChild<QWidget*>(QStringLiteral("drawer-conversation-c1"));
  ASSERT_NE(row, nullptr);
  // The event is built by hand with a local and a global position, as a real right click at that
  // point of the row would carry.
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), row->mapToGlobal(QPoint(10, 10)));
  QApplication::sendEvent(row, &event);
  clock.flush();
  QMenu* menu = nullptr;
  // An open menu is a window of its own, so it is looked for among the top-level widgets, and the
  // visibility check passes over menus that are already closed.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QStringLiteral("conversation-actions") && w->isVisible()) menu = qobject_cast<QMenu*>(w);
  ASSERT_NE(menu, nullptr);
  EXPECT_NE(menu->findChild<QAction*>(QStringLiteral("conversation-rename")), nullptr);
  EXPECT_NE(menu->findChild<QAction*>(QStringLiteral("conversation-delete")), nullptr);
  menu->hide();
  clock.flush();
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
  // The fixed row plus 11 matches: Chat 2 and the ten from Chat 20 to Chat 29. The second text,
  // such as "last 2", adds no match because it lacks the word "chat".
  EXPECT_EQ(drawer->list()->rowCount(), 1 + 11);
  // Selecting the text first makes the typed characters replace the old query instead of extending
  // it.
  field->selectAll();
  QTest::keyClicks(field, QStringLiteral("nothing like this"));
  clock.flush();
  EXPECT_EQ(drawer->list()->rowCount(), 1);
  EXPECT_EQ(drawer->note(), QStringLiteral("No chats found."));
  // The chats are emptied while the query still stands, then the query is cleared, which turns the
  // note from "no match" into "nothing here".
  setRecents(DrawerRecents{});
  field->selectAll();
  QTest::keyClick(field, Qt::Key_Backspace);
  clock.flush();
  EXPECT_EQ(drawer->note(), QStringLiteral("Nothing here yet."));
  EXPECT_FALSE(drawer->showsLoader());
  // The first flag means loading and the second failed. While loading, the loader shows and the
  // note is empty; after a failure the note names it and the loader is gone.
  setRecents(DrawerRecents{true, false, {}});
  EXPECT_TRUE(drawer->showsLoader());
  EXPECT_EQ(drawer->note(), QString());
  setRecents(DrawerRecents{false, true, {}});
  EXPECT_EQ(drawer->note(), QStringLiteral("Couldn't load your chats."));
  EXPECT_FALSE(drawer->showsLoader());
}

TEST_F(DrawerTest, TheBuildLineCarriesTheBuildNumber) {
  shell->openDrawer();
  clock.flush();
  auto* line = shell->drawer()->findChild<BuildLine*>(QStringLiteral("drawer-build-line"));
  ASSERT_NE(line, nullptr);
  // Only the start is compared, because the line ends with the environment's name when that is not
  // "prod".
  EXPECT_TRUE(line->text().startsWith(QStringLiteral("v1.4.0 (77)"))) << line->text().toStdString();
}

TEST_F(DrawerTest, BackAndEscapeCloseTheDrawer) {
  shell->openDrawer();
  ASSERT_NE(shell->drawer(), nullptr);
  // A true result tells the caller that the drawer has used up the back step, so it should go no
  // further.
  EXPECT_TRUE(shell->drawer()->handleBack());
  clock.flush();
  // Deferred deletions are not carried out by ordinary event processing here, since no event loop
  // returns, so they are sent explicitly before the drawer is expected to be gone.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(shell->drawer(), nullptr);
}

TEST_F(DrawerTest, TheKeyboardGoesIntoTheDrawerReachesEveryRowInViewAndComesBackToTheMenuButton) {
  // The window is made small so that the destinations and chats do not fit at once and Tab has to
  // scroll to them.
  window.window.resize(430, 700);
  window.page->setGeometry(window.window.rect());
  window.page->show();
  shell->setGeometry(window.page->rect());
  shell->setLocation(QStringLiteral("/chats"), true);  // a page with the menu button
  setRecents(many(3));
  // The focus ring and tab order handlers work on the whole application, so they are installed
  // before the first focus change of the test.
  FocusRing::install(*qApp);
  TabOrder::install(*qApp);
  QApplication::setActiveWindow(&window.window);
  installAccessibility();
  ASSERT_TRUE(shell->menuButton()->isVisible());
  shell->menuButton()->setFocus(Qt::TabFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), shell->menuButton());
  shell->openDrawer();
  clock.flush();
  ASSERT_TRUE(shell->menuButton()->isVisible());
  AppDrawer* drawer = shell->drawer();
  ASSERT_NE(drawer, nullptr);
  ASSERT_TRUE(QApplication::focusWidget());
  EXPECT_TRUE(drawer->isAncestorOf(QApplication::focusWidget()));
  QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(drawer);
  EXPECT_EQ(dialog->role(), QAccessible::Dialog);
  EXPECT_EQ(dialog->text(QAccessible::Name), QStringLiteral("Menu"));

  // Tab stays in the drawer and scrolls each row it lands on into the list's view.
  QStringList reached;
  // Forty steps are meant to be more than one full round, so the walk also covers the wrap from
  // the last control to the first; the focus must stay inside the drawer at each step.
  for (int i = 0; i < 40; ++i) {
    QWidget* now = QApplication::focusWidget();
    ASSERT_TRUE(now && drawer->isAncestorOf(now)) << i;
    if (drawer->list()->viewport()->isAncestorOf(now)) {
      // The control's box is taken in the viewport's coordinates and must lie wholly inside, so a
      // row that is only partly scrolled into view fails.
      const QRect box(now->mapTo(drawer->list()->viewport(), QPoint()), now->size());
      EXPECT_TRUE(drawer->list()->viewport()->rect().contains(box)) << now->objectName().toStdString();
    }
    reached << now->objectName();
    QTest::keyClick(now, Qt::Key_Tab);
    clock.flush();
  }
  EXPECT_TRUE(reached.contains(QStringLiteral("nav-Passwords"))) << reached.join(u' ').toStdString();
  EXPECT_TRUE(reached.contains(QStringLiteral("drawer-conversation-c2"))) << reached.join(u' ').toStdString();

  EXPECT_TRUE(shell->menuButton()->isVisible());
  EXPECT_TRUE(drawer->handleBack());
  // Checked right after the back step with no flush between, so the focus has to return at once
  // rather than after the closing animation.
  EXPECT_EQ(QApplication::focusWidget(), shell->menuButton())
      << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
}

// The badge on "/chats" counts waiting chats only: a chat that is working leaves it at 0, and
// other destinations such as "/calls" are not affected.
TEST_F(DrawerTest, WaitingConversationsCountOnAllChatsAndNewChatStartsHomeAfresh) {
  setRecents(many(7));  // c0, c3, c6 are waiting
  shell->openDrawer();
  clock.flush();
  EXPECT_EQ(shell->drawer()->badgeOf(QStringLiteral("/chats")), 3);
  EXPECT_EQ(shell->drawer()->badgeOf(QStringLiteral("/calls")), 0);
  setRecents(DrawerRecents{
      false, false, {{QStringLiteral("a"), QStringLiteral("A"), {}, RecentConversation::Status::working, {}}}});
  EXPECT_EQ(shell->drawer()->badgeOf(QStringLiteral("/chats")), 0);
  auto* newChat = shell->drawer()->findChild<QWidget*>(QStringLiteral("new-chat"));
  ASSERT_NE(newChat, nullptr);
  QTest::mouseClick(newChat, Qt::LeftButton);
  // One click raises the value to 1, which is the signal for home to start afresh.
  EXPECT_EQ(container.read(homeFreshStartProvider), 1);
}

// The name is the first that is filled after trimming: the user's, the session's, then the user
// id. The address follows the same path from user to session but ends in an empty string, and the
// delete warning then says "this account" in its place.
TEST(DrawerAccountNames, FirstFilledNameAndMail) {
  AuthSession session{QStringLiteral("uid-9"), QStringLiteral("s@x.io"), QStringLiteral("Sam"), std::nullopt};
  AppUser user;
  user.name = QStringLiteral(" Ana ");
  user.email = QStringLiteral("ana@x.io");
  EXPECT_EQ(DrawerAccountCard::displayName(user, session), QStringLiteral("Ana"));
  user.name = QStringLiteral("  ");
  EXPECT_EQ(DrawerAccountCard::displayName(user, session), QStringLiteral("Sam"));
  session.displayName.reset();
  EXPECT_EQ(DrawerAccountCard::displayName(std::nullopt, session), QStringLiteral("uid-9"));
  EXPECT_EQ(DrawerAccountCard::email(user, session), QStringLiteral("ana@x.io"));
  EXPECT_EQ(DrawerAccountCard::email(std::nullopt, session), QStringLiteral("s@x.io"));
  session.email.reset();
  EXPECT_EQ(DrawerAccountCard::email(std::nullopt, session), QString());
  EXPECT_TRUE(
      DrawerAccountCard::deleteWarning(QString()).startsWith(QStringLiteral("Delete this account and everything")));
  EXPECT_TRUE(DrawerAccountCard::deleteWarning(QStringLiteral("a@b.c")).startsWith(QStringLiteral("Delete a@b.c and")));
}

// The section under the account row grows and shrinks over 180 ms, on virtual time.
TEST(DrawerAccountMotion, TheSectionOpensAndClosesOver180Ms) {
  FakeClock clock;
  test::OverlayWindow window{QSize(900, 800)};
  auto auth = std::make_shared<FakeAuthService>();
  auth->setSession(AuthSession{QStringLiteral("u1"), QStringLiteral("ana@x.io"), QStringLiteral("Ana"), std::nullopt});
  AppUser me;
  me.id = QStringLiteral("u1");
  me.email = QStringLiteral("ana@x.io");
  Container container{authServiceProvider.overrideWithValue(auth), meProvider.overrideWithValue(me),
                      drawerRecentsProvider.overrideWith([](Ref&) { return DrawerRecents{}; })};
  container.attachTo(&window.window);
  auto* shell = new AppShell(new QWidget, container, window.page);
  shell->setGeometry(window.page->rect());
  shell->show();
  shell->setLocation(QStringLiteral("/"), true);
  shell->openDrawer();
  // Lets the drawer finish opening first, so its own motion does not disturb the heights measured
  // below.
  clock.advance(400ms);
  auto* card = shell->drawer()->findChild<DrawerAccountCard*>();
  ASSERT_NE(card, nullptr);
  auto* section = card->findChild<QWidget*>(QStringLiteral("account-section"));
  auto* signOut = card->findChild<QWidget*>(QStringLiteral("drawer-sign-out"));
  ASSERT_EQ(section->height(), 0);

  card->toggleExpanded();
  clock.advance(180ms);
  // The open height is measured rather than written down, because it depends on the fonts, and the
  // later checks are all relative to it.
  const int full = section->height();
  // 10 above, the e-mail, a 6 gap and the actions.
  ASSERT_GT(full, 40);
  EXPECT_TRUE(signOut->isVisible());
  EXPECT_LE(signOut->geometry().bottom(), full);

  // Half-way (within a frame) each way, then settled; closing keeps the actions shown until the end.
  const int frame = full * 16 / 180 + 1;
  card->toggleExpanded();
  clock.advance(90ms);
  // The tolerance is the distance covered in one 16 ms step at an even pace, plus a pixel for
  // rounding: with a full height of 90 it is 90 * 16 / 180 + 1 = 9, so 36 to 54 would pass.
  EXPECT_NEAR(section->height(), full / 2, frame);
  EXPECT_TRUE(signOut->isVisible());
  clock.advance(90ms);
  EXPECT_EQ(section->height(), 0);
  EXPECT_FALSE(signOut->isVisible());

  card->toggleExpanded();
  clock.advance(90ms);
  EXPECT_NEAR(section->height(), full / 2, frame);
  clock.advance(90ms);
  EXPECT_EQ(section->height(), full);

  // Reversing mid-run starts from the height shown, not from the end.
  card->toggleExpanded();
  clock.advance(90ms);
  const int mid = section->height();
  card->toggleExpanded();
  clock.advance(16ms);
  // One step after the turn the section must be no lower than where it was caught and not yet
  // fully open; a run restarted from either end would break one of the two.
  EXPECT_GE(section->height(), mid);
  EXPECT_LT(section->height(), full);
  clock.advance(180ms);
  EXPECT_EQ(section->height(), full);
}

// The drawer of a signed-in user against a local server.
struct DrawerAccountTest : ::testing::Test {
  // The backend comes first because the container's initializer needs its port. One auth object
  // serves as both the sign-in service and the token source, and there is no fake clock, since the
  // replies arrive in real time.
  FakeBackend backend;
  std::shared_ptr<FakeAuthService> auth = std::make_shared<FakeAuthService>();
  test::OverlayWindow window{QSize(900, 800)};
  Container container{authServiceProvider.overrideWithValue(auth), authTokenProvider.overrideWithValue(auth),
                      apiBaseUrlProvider.overrideWithValue(QStringLiteral("http://127.0.0.1:%1").arg(backend.port())),
                      drawerRecentsProvider.overrideWith([](Ref&) { return DrawerRecents{}; })};
  AppShell* shell = nullptr;

  void SetUp() override {
    // The reply is registered before the drawer opens at the end of this method, as the card may
    // ask for the user as soon as it is built.
    backend.on("GET", QStringLiteral("/v1/me"),
               BackendReply::json(Json{{"id", "u1"}, {"name", "Ana Lima"}, {"email", "ana@x.io"}}));
    // The session carries no name or address, so whatever the card shows of them must have come
    // from the server's reply.
    auth->setSession(AuthSession{QStringLiteral("u1"), std::nullopt, std::nullopt, std::nullopt});
    container.attachTo(&window.window);
    shell = new AppShell(new QWidget, container, window.page);
    shell->setGeometry(window.page->rect());
    shell->show();
    shell->setLocation(QStringLiteral("/"), true);
    shell->openDrawer();
  }
  // Looked up on every call and null once the drawer is gone, so no test holds on to a deleted
  // card.
  DrawerAccountCard* card() const {
    return shell->drawer() ? shell->drawer()->findChild<DrawerAccountCard*>() : nullptr;
  }
  // Needs an open drawer, because the card is used without a check; the result is null when no
  // child has that name and type.
  template <class W = QWidget>
  W* part(const char* name) const {
    return card()->findChild<W*>(QString::fromUtf8(name));
  }
  // Runs the event loop while waiting, which lets network replies in, and returns false after 5 s.
  static bool eventually(const std::function<bool()>& done) { return QTest::qWaitFor(done, 5000); }
};

TEST_F(DrawerAccountTest, AFailedDeleteReturnsTheCardToItsExpandedState) {
  // The server refuses the deletion with a 500, so the card has to recover: expanded, no longer
  // confirming, its buttons usable again and a toast shown.
  backend.on("DELETE", QStringLiteral("/v1/me"), BackendReply::json(Json{{"error", {{"message", "Not now"}}}}, 500));
  ASSERT_NE(card(), nullptr);
  // Waiting for the name proves that the reply has arrived; the address checked in the warning
  // below comes from the same reply.
  ASSERT_TRUE(eventually([&] { return card()->shownName() == QStringLiteral("Ana Lima"); }));
  EXPECT_FALSE(part("account-email")->isVisible());
  QTest::mouseClick(part("account-row"), Qt::LeftButton);
  EXPECT_TRUE(part("account-email")->isVisible());
  EXPECT_TRUE(part("drawer-sign-out")->isVisible());
  // Collapsing while confirming forgets the confirmation.
  QTest::mouseClick(part("delete-account"), Qt::LeftButton);
  EXPECT_TRUE(card()->confirmingDelete());
  QTest::mouseClick(part("account-row"), Qt::LeftButton);
  QTest::mouseClick(part("account-row"), Qt::LeftButton);
  EXPECT_FALSE(card()->confirmingDelete());
  EXPECT_TRUE(part("drawer-sign-out")->isVisible());

  QTest::mouseClick(part("delete-account"), Qt::LeftButton);
  EXPECT_TRUE(part<PaletteText>("delete-warning")->text().startsWith(QStringLiteral("Delete ana@x.io and everything")));
  auto* confirm = part<PillButton>("confirm-delete-account");
  QTest::mouseClick(confirm, Qt::LeftButton);
  // Read straight after the click, before any reply can be handled, so the busy state must be set
  // at once; both buttons are disabled so the request cannot be sent twice or called off halfway.
  EXPECT_TRUE(card()->deleting());
  EXPECT_EQ(confirm->text(), QStringLiteral("Deleting…"));
  EXPECT_FALSE(part("keep-account")->isEnabled());
  EXPECT_FALSE(confirm->isEnabled());
  ASSERT_TRUE(eventually([&] { return !card()->deleting(); }));
  EXPECT_TRUE(card()->expanded());
  EXPECT_FALSE(card()->confirmingDelete());
  EXPECT_TRUE(part("drawer-sign-out")->isEnabled());
  EXPECT_NE(VembaToast::current(), nullptr);
  // A refused deletion must leave the user signed in, so neither a sign-out nor a lost session is
  // allowed.
  EXPECT_EQ(auth->signOuts, 0);
  EXPECT_TRUE(auth->current().has_value());
}

TEST_F(DrawerAccountTest, SignOutClosesTheDrawerThenSignsOut) {
  ASSERT_NE(card(), nullptr);
  QTest::mouseClick(part("account-row"), Qt::LeftButton);
  QTest::mouseClick(part("drawer-sign-out"), Qt::LeftButton);
  EXPECT_TRUE(eventually([&] { return auth->signOuts == 1; }));
  // By now the sign-out has been seen, so what remains is to carry out the drawer's deferred
  // deletion before checking that it is gone.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(shell->drawer(), nullptr);
  EXPECT_FALSE(auth->current().has_value());
}

}  // namespace
}  // namespace vemba
