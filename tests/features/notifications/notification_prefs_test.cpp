/*
 * Covers the notification switches, the app badge and the waiting count without real time or
 * network. Requests go to a fake HTTP client whose replies can be delayed, and they arrive only
 * when the test moves the fake clock. This lets a test look at the state between a change and its
 * answer. Providers are read through a container, and a subscription is held while a test depends
 * on one staying live.
 */
#include <gtest/gtest.h>

#include "core/network/connection_supervisor.h"
#include "features/notifications/presentation/app_badge.h"
#include "features/notifications/presentation/notification_prefs_provider.h"
#include "features/notifications/presentation/notifications_screen.h"
#include "support/fake_clock.h"
#include "support/fake_lifecycle.h"
#include "support/overlay_window.h"
#include "support/signed_in_container.h"
#include "support/task_outcome.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;
using Reply = FakeHttpClient::Reply;
using T = NotificationToggle;

Json bodyOf(const HttpRequest& r) { return Json::parse(r.body.toStdString()); }

// A task that is still running is neither failed nor succeeded, since both helpers require done
// first.
template <class O>
bool failed(const O& o) {
  return o->done && o->error;
}
template <class O>
bool succeeded(const O& o) {
  return o->done && !o->error;
}

struct PrefsFixture : ::testing::Test {
  PrefsFixture() : container(services.overrides()) {}
  std::shared_ptr<NotificationPrefsNotifier> notifier() { return container.read(notificationPrefsProvider.notifier()); }
  std::optional<NotificationPrefs> prefs() { return container.read(notificationPrefsProvider).value(); }
  // Starts the entry and lets its first fetch finish.
  void load() {
    // Keeping the subscription in the fixture holds the entry in use after load returns, until the
    // test ends.
    keep = container.listen(notificationPrefsProvider, [](const AsyncValue<NotificationPrefs>&) {});
    clock.flush();
  }

  // The container is built from services, so services must be declared first. The subscription
  // comes last and is therefore released before the container.
  FakeClock clock;
  test::SignedInServices services;
  Container container;
  Subscription keep;
};

TEST_F(PrefsFixture, MissingValuesReadOnAndAFailedFlipSnapsBack) {
  // An empty object stands for a server that names no toggle; the result must equal the default
  // preferences.
  services.http->on("GET", "/v1/me/notifications", Reply::json(Json::object()));
  services.http->on("PATCH", "/v1/me/notifications", Reply::status(500).delay(100ms));
  load();
  EXPECT_EQ(prefs(), NotificationPrefs());

  auto flip = vemba::testing::start(notifier()->set(T::done, false));
  EXPECT_EQ(prefs(), NotificationPrefs().withToggle(T::done, false));  // at once
  // 200 ms passes the 100 ms delay of the reply, so the failure has arrived by the next line.
  clock.advance(200ms);
  // Only the flipped toggle is sent, so a request cannot overwrite the others.
  EXPECT_EQ(bodyOf(services.http->lastRequest()), (Json{{"done", false}}));
  EXPECT_TRUE(failed(flip));
  EXPECT_EQ(prefs(), NotificationPrefs());
}

TEST_F(PrefsFixture, AFailureTakesBackOnlyItsOwnToggle) {
  services.http->on("GET", "/v1/me/notifications", Reply::json(Json::object()));
  services.http->on("PATCH", "/v1/me/notifications", [](const HttpRequest& r) {
    // The changed key picks the reply, so the two overlapping requests end differently: updates
    // succeeds after 100 ms and done fails after 300 ms.
    if (bodyOf(r).contains("done")) return Reply::status(500).delay(300ms);
    // The server took "updates"; it never took "done".
    return Reply::json(Json{{"needsYou", true}, {"done", true}, {"updates", false}, {"forYou", true}}).delay(100ms);
  });
  load();
  auto done = vemba::testing::start(notifier()->set(T::done, false));
  auto updates = vemba::testing::start(notifier()->set(T::updates, false));
  // At 150 ms updates has been answered and done is still open. The answer says done is on, yet
  // the pending flip must stay visible.
  clock.advance(150ms);
  // The accepted answer does not undo the change still on its way.
  EXPECT_TRUE(succeeded(updates));
  EXPECT_EQ(prefs(), NotificationPrefs().withToggle(T::done, false).withToggle(T::updates, false));
  clock.advance(300ms);
  EXPECT_TRUE(failed(done));
  // Going back to a copy taken before the done flip would also lose the accepted updates change,
  // so only the failed toggle may be restored.
  EXPECT_EQ(prefs(), NotificationPrefs().withToggle(T::updates, false));
}

TEST_F(PrefsFixture, AFlipBeforeTheFirstAnswerStartsFromAllOn) {
  // The first fetch takes a second and the PATCH fails at once, so at 10 ms the flip has been
  // undone with no server value to return to. The forYou value is therefore not visible yet.
  services.http->on("GET", "/v1/me/notifications", Reply::json(Json{{"forYou", false}}).delay(1s));
  services.http->on("PATCH", "/v1/me/notifications", Reply::status(500));
  load();
  auto flip = vemba::testing::start(notifier()->set(T::needsYou, false));
  clock.advance(10ms);
  EXPECT_TRUE(failed(flip));
  EXPECT_EQ(prefs(), NotificationPrefs());
}

TEST_F(PrefsFixture, TheSwitchesWaitForTheFirstValueAndFollowIt) {
  // The text "no" is not a boolean, so done reads as on, just like a missing key. Only forYou ends
  // up off.
  services.http->on("GET", "/v1/me/notifications", Reply::json(Json{{"forYou", false}, {"done", "no"}}).delay(500ms));
  test::OverlayWindow window{QSize(480, 800)};
  container.attachTo(&window.window);
  auto* screen = new NotificationsScreen(container, window.page);
  screen->show();
  window.page->show();
  clock.flush();
  for (T toggle : allNotificationToggles()) EXPECT_FALSE(screen->toggle(toggle)->isEnabled());
  // The reply is due at 500 ms; until then every switch is disabled, so nobody can flip a value
  // that is not known.
  clock.advance(600ms);
  for (T toggle : allNotificationToggles()) {
    EXPECT_TRUE(screen->toggle(toggle)->isEnabled());
    EXPECT_EQ(screen->toggle(toggle)->isChecked(), toggle != T::forYou) << wireKey(toggle).toStdString();
  }
  EXPECT_EQ(screen->toggle(T::forYou)->objectName(), QStringLiteral("notifications-toggle-forYou"));
}

// Keeps every count it is given in order, so a repeated or skipped update shows up in the list.
class RecordingBadge : public AppBadge {
public:
  QList<int> counts;
  QCoro::Task<> set(int count) override {
    counts.append(count);
    co_return;
  }
};

const auto testCount = StateProvider<int>("testCount", [](Ref&) { return 2; });

TEST(BadgeSyncTest, SetsEachNewCountSkipsUnknownAndSetsAgainOnResume) {
  FakeClock clock;
  auto badge = std::make_shared<RecordingBadge>();
  auto lifecycle = std::make_shared<FakeLifecycle>();
  Container container({appBadgeProvider.overrideWithValue(badge), appLifecycleProvider.overrideWithValue(lifecycle),
                       waitingCountProvider.overrideWith([](Ref& ref) { return ref.watch(testCount); })});
  auto keep = container.listen(appBadgeSyncProvider, [](const std::monostate&) {});
  // The first 2 equals the starting value and adds no second update. Minus one stands for unknown
  // and is skipped, and the 3 after it matches the last count set, so the list stays at 2, 3.
  for (int count : {2, 3, -1, 3}) {
    container.read(testCount.notifier())->setState(count);
    clock.flush();
  }
  EXPECT_EQ(badge->counts, (QList<int>{2, 3}));
  lifecycle->move(AppLifecycleState::paused);
  // Resuming sets the badge again although the count is still 3.
  lifecycle->move(AppLifecycleState::resumed);
  clock.flush();
  EXPECT_EQ(badge->counts, (QList<int>{2, 3, 3}));
}

TEST(WaitingCountTest, NobodySignedInOrHeldBackCountsNothing) {
  struct Case {
    std::optional<QString> uid;
    AccessState state;
  } cases[] = {{std::nullopt, AccessState::active},
               {QStringLiteral("u1"), AccessState::disabled},
               {QStringLiteral("u1"), AccessState::waitlisted}};
  // Each row gets a fresh clock and container, so no state carries over. The answer must be a real
  // 0, not the -1 that the badge treats as unknown.
  for (const Case& c : cases) {
    FakeClock clock;
    AccountAccess access;
    access.state = c.state;
    test::SignedInServices services(c.uid, access);
    Container container(services.overrides());
    auto keep = container.listen(waitingCountProvider, [](const int&) {});
    clock.flush();
    EXPECT_EQ(container.read(waitingCountProvider), 0);
  }
}

}  // namespace
}  // namespace vemba
