/*
 * Tests the push controller through a real container whose outer edges are fakes: sign-in, HTTP,
 * lifecycle, preferences, messaging gateway, analytics and routes. A test builds the container
 * with make(), feeds an event into a fake such as a lifecycle move, a new token or an opened push,
 * and flushes the clock so the controller can react. What it did is then read from the fakes'
 * records: the requests sent, the permission requests and token deletions counted by the gateway,
 * the places visited and the analytics calls.
 */
#include <gtest/gtest.h>

#include "app/wiring/live_wiring.h"
#include "core/analytics/analytics_provider.h"
#include "core/network/connection_supervisor.h"
#include "core/platform/shared_preferences_provider.h"
#include "core/utils/debug_log.h"
#include "features/auth/domain/auth_providers.h"
#include "features/conversations/presentation/thread_notifier.h"
#include "features/onboarding/presentation/onboarded_provider.h"
#include "features/push/push_controller.h"
#include "support/fake_auth_service.h"
#include "support/fake_clock.h"
#include "support/fake_http_client.h"
#include "support/fake_lifecycle.h"
#include "support/fake_messaging_gateway.h"
#include "support/in_memory_preference_store.h"
#include "support/recording_analytics.h"

using namespace std::chrono_literals;

namespace vemba {
namespace {

using Reply = FakeHttpClient::Reply;
using S = AppLifecycleState;

// Keeps the fakes as shared pointers, so a test can still steer and inspect them after a container
// has taken them.
class PushTest : public ::testing::Test {
protected:
  // Sets the replies for a signed-in user whose access is active; without that state the
  // controller would not start. A test can replace a reply later with another call of on().
  PushTest() {
    auth->session = AuthSession{QStringLiteral("u1"), std::nullopt, std::nullopt, std::nullopt};
    http->on("POST", "/v1/presence", Reply::json(Json::object()));
    http->on("POST", "/v1/devices", Reply::json(Json::object()));
    http->on("GET", "/v1/me", Reply::json(Json{{"id", "u1"}, {"access", {{"state", "active"}}}}));
    // The app's links, and a router the test reads and records.
    routes = pushRoutes();
    // The lambdas read and write the fixture's own members when they are called, so a test can
    // change currentLocation after make().
    routes.currentLocation = [this](Container&) { return currentLocation; };
    routes.go = [this](Container&, const QString& location) { visited << location; };
  }
  // Only the gateway differs from call to call. Containers built in the same test share the HTTP
  // record, the preferences and the analytics, so a second make() adds to the counts of the first.
  std::unique_ptr<Container> make(std::shared_ptr<MessagingGateway> gateway) {
    auto c = std::make_unique<Container>(std::vector<Override>{
        authServiceProvider.overrideWithValue(auth),
        authTokenProvider.overrideWithValue(auth),
        httpClientProvider.overrideWithValue(http),
        apiBaseUrlProvider.overrideWithValue(QStringLiteral("https://api.test")),
        appLifecycleProvider.overrideWithValue(lifecycle),
        sharedPreferencesProvider.overrideWithValue(prefs),
        messagingGatewayProvider.overrideWithValue(gateway),
        analyticsProvider.overrideWithValue(analytics),
        pushRoutesProvider.overrideWithValue(routes),
    });
    c->read(pushControllerProvider);
    clock.flush();
    // It starts once the account is known to be admitted: read again after the access check answered.
    c->flush();
    c->read(pushControllerProvider);
    clock.flush();
    return c;
  }
  // Gives the raw bodies in the order sent, so a comparison covers the order of the fields as well
  // as their values.
  QStringList presence() const {
    QStringList out;
    for (const auto& r : http->requestsTo("POST", "/v1/presence")) out << QString::fromUtf8(r.body);
    return out;
  }

  FakeClock clock;
  std::shared_ptr<FakeAuthService> auth = std::make_shared<FakeAuthService>();
  std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
  std::shared_ptr<FakeLifecycle> lifecycle = std::make_shared<FakeLifecycle>();
  std::shared_ptr<InMemoryPreferenceStore> prefs = std::make_shared<InMemoryPreferenceStore>();
  std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
  PushRoutes routes;
  QString currentLocation = QStringLiteral("/chats");
  QStringList visited;
};

// With the default gateway the permission is unsupported, so ask() must not even leave its asked
// mark, and a sent message must not register a device. The single presence report comes from the
// start.
TEST_F(PushTest, OnTheDesktopOnlyPresenceReachesTheBackEnd) {
  auto c = make(defaultMessagingGateway());
  EXPECT_EQ(c->read(pushControllerProvider), (PushState{PushPermission::unsupported, false}));
  auto push = c->read(pushControllerProvider.notifier());
  auto asked = push->ask();
  clock.flush();
  EXPECT_FALSE(prefs->containsKey(QStringLiteral("vemba.push.asked")));
  auto sent = push->afterMessageSent();
  clock.flush();
  EXPECT_TRUE(http->requestsTo("POST", "/v1/devices").isEmpty());
  EXPECT_EQ(presence(), QStringList({R"({"state":"foreground","platform":"unknown"})"}));
}

TEST_F(PushTest, PresenceIsSentOncePerChangeAndAgainAfterAFailure) {
  // Started in the background, the controller has nothing to report until the first move.
  lifecycle->current = S::paused;
  auto c = make(defaultMessagingGateway());
  EXPECT_TRUE(presence().isEmpty());
  // Five moves leave two reports: the repeated resumed adds nothing, and inactive, hidden and
  // paused together yield one background report.
  for (S s : {S::resumed, S::resumed, S::inactive, S::hidden, S::paused}) lifecycle->move(s);
  clock.flush();
  EXPECT_EQ(presence(), QStringList({R"({"state":"foreground","platform":"unknown"})",
                                     R"({"state":"background","platform":"unknown"})"}));
  // The list is answered in order: the first report is refused with 400, the next is accepted.
  http->on("POST", "/v1/presence", {Reply::status(400), Reply::json(Json::object())});
  lifecycle->move(S::resumed);
  clock.advance(2s);
  // The same state again, which would normally send nothing; it goes out because the refused
  // report does not count as sent.
  lifecycle->move(S::resumed);
  clock.advance(2s);
  // Two reports from before, the refused one and its repeat.
  EXPECT_EQ(presence().size(), 4);
  EXPECT_EQ(presence().last(), R"({"state":"foreground","platform":"unknown"})");
}

TEST_F(PushTest, AnOpenedPushReportsItsSourceEvenRightAfterAForegroundReport) {
  auto gateway = std::make_shared<FakeMessagingGateway>();
  auto c = make(gateway);
  gateway->opened.add(PushMessage{std::nullopt, std::nullopt, {{"kind", "needs_you"}}, false});
  clock.flush();
  // The first report is the one from the start. The second repeats the foreground state, which the
  // once-per-change rule would hold back, because it carries the source and the kind of push.
  ASSERT_EQ(presence().size(), 2);
  EXPECT_EQ(presence()[1],
            R"({"state":"foreground","source":"notification","pushKind":"needs_you","platform":"unknown"})");
}

// A token is registered if it has at least 10 characters and differs from the one already
// registered.
TEST_F(PushTest, RegistrationGuards) {
  auto gateway = std::make_shared<FakeMessagingGateway>();
  gateway->current = PushPermission::granted;
  gateway->deviceToken = QStringLiteral("123456789");  // 9 characters: ignored
  auto c = make(gateway);
  EXPECT_TRUE(http->requestsTo("POST", "/v1/devices").isEmpty());
  // Ten characters, the shortest length accepted.
  gateway->tokens.add(QStringLiteral("1234567890"));
  clock.flush();
  ASSERT_EQ(http->requestsTo("POST", "/v1/devices").size(), 1);
  EXPECT_EQ(Json::parse(http->requestsTo("POST", "/v1/devices")[0].body.toStdString())["platform"], "unknown");
  EXPECT_TRUE(c->read(pushControllerProvider).registered);
  // The same token again must not lead to a second request.
  gateway->tokens.add(QStringLiteral("1234567890"));
  clock.flush();
  EXPECT_EQ(http->requestsTo("POST", "/v1/devices").size(), 1);
  gateway->tokens.add(QStringLiteral("abcdefghijk"));
  clock.flush();
  EXPECT_EQ(http->requestsTo("POST", "/v1/devices").size(), 2);
}

// A denied permission alone does not stop the first ask(); the stored mark does, once it is set.
// With the mark in place and the answer still denied, the second ask() leaves the request count at
// 1.
TEST_F(PushTest, AskingRequestsOnlyWhenItStillCan) {
  auto gateway = std::make_shared<FakeMessagingGateway>();
  gateway->current = PushPermission::denied;
  gateway->answer = PushPermission::denied;
  auto c = make(gateway);
  auto push = c->read(pushControllerProvider.notifier());
  auto first = push->ask();
  clock.flush();
  EXPECT_EQ(gateway->requests, 1);
  EXPECT_EQ(prefs->getBool(QStringLiteral("vemba.push.asked")), true);
  auto second = push->ask();
  clock.flush();
  EXPECT_EQ(gateway->requests, 1);
  EXPECT_EQ(c->read(pushControllerProvider).permission, PushPermission::denied);
}

// Signing out reads as onboarded too, and asks nothing; finishing onboarding asks once.
TEST_F(PushTest, FinishingOnboardingAsksAndSigningOutDoesNot) {
  auto gateway = std::make_shared<FakeMessagingGateway>();
  auto c = make(gateway);
  // The fake account has not finished onboarding, so the later change to true can come from
  // signing out or from complete(), and only the second may ask.
  ASSERT_FALSE(c->read(onboardedProvider));
  auth->set(std::nullopt);
  clock.flush();
  EXPECT_TRUE(c->read(onboardedProvider));
  EXPECT_EQ(gateway->requests, 0);

  auth->signInAs(QStringLiteral("u1"));
  clock.flush();
  // As in make(), the controller is read again after the access check for the new session has been
  // answered; otherwise it would not be running when onboarding ends.
  c->read(pushControllerProvider);
  clock.flush();
  ASSERT_FALSE(c->read(onboardedProvider));
  auto done = c->read(onboardedProvider.notifier())->complete();
  clock.flush();
  EXPECT_EQ(gateway->requests, 1);
  EXPECT_EQ(prefs->getBool(QStringLiteral("vemba.push.asked")), true);
  EXPECT_EQ(c->read(pushControllerProvider).permission, PushPermission::granted);
}

// The token belongs to the device, so it has to be deleted when the user changes, or pushes for
// the former user could still arrive. Each way of leaving must delete it once: u1 to u2 makes one
// deletion, u2 signing out makes the second, and the end of the session adds none.
TEST_F(PushTest, AChangeOfUserDeletesTheTokenOnceAndSignOutNotAgain) {
  auto gateway = std::make_shared<FakeMessagingGateway>();
  auto c = make(gateway);
  auth->signInAs(QStringLiteral("u2"));
  clock.flush();
  c->read(pushControllerProvider);
  clock.flush();
  EXPECT_EQ(gateway->deletes, 1);
  EXPECT_EQ(analytics->summary(), QStringList{"forgetPushToken"});
  // A new user always gets its first presence report.
  EXPECT_EQ(presence().size(), 2);
  // The last part of the path is the device token, which the back end is told to forget at
  // sign-out.
  http->on("DELETE", "/v1/devices/token-0123456789", Reply::status(204));
  auto out = c->read(pushControllerProvider.notifier())->signOut();
  clock.flush();
  EXPECT_EQ(http->requestsTo("DELETE", "/v1/devices/token-0123456789").size(), 1);
  EXPECT_EQ(gateway->deletes, 2);
  EXPECT_EQ(analytics->summary(), (QStringList{"forgetPushToken", "forgetPushToken"}));
  // The session ends after signOut() has already dropped the token, so the counts below must stay
  // at 2.
  auth->set(std::nullopt);
  clock.flush();
  EXPECT_EQ(c->read(pushControllerProvider), (PushState{PushPermission::unsupported, false}));
  EXPECT_EQ(gateway->deletes, 2);
  EXPECT_EQ(analytics->calls.size(), 2u);
}

// Builds a push with a fixed title and body, since the tests differ only in its data and in
// whether it is tracked.
PushMessage push(Json data, bool tracked = false) {
  return PushMessage{QStringLiteral("Title"), QStringLiteral("Body"), std::move(data), tracked};
}

// A push in front is held back in two cases: its conversation is the open one, or its link leads
// to the page on screen.
TEST_F(PushTest, APushInFrontIsShownUnlessTheUserAlreadyLooksAtIt) {
  auto gateway = std::make_shared<FakeMessagingGateway>();
  auto c = make(gateway);
  c->read(openConversationIdProvider.notifier())->setState(QStringLiteral("open1"));
  // The query is there on purpose: "/apps/gmail" must still match this location.
  currentLocation = QStringLiteral("/apps/gmail?tab=mail");
  struct Case {
    const char* name;
    Json data;
    bool shown;
  };
  const Case cases[] = {
      {"the open conversation", {{"conversationId", "open1"}}, false},
      {"the page on screen, queries aside", {{"link", "/apps/gmail"}}, false},
      {"another conversation", {{"conversationId", "other"}}, true},
      {"another page", {{"route", "vemba://chats"}}, true},
      {"nowhere in particular", Json::object(), true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The gateway's count runs on through the table, so each case looks at the difference it made.
    const int before = gateway->shown;
    gateway->foreground.add(push(k.data));
    clock.flush();
    EXPECT_EQ(gateway->shown - before, k.shown ? 1 : 0);
  }
  // Without a router nothing counts as on screen.
  routes.currentLocation = [](Container&) -> QString { throw std::runtime_error("no router"); };
  // A second container, built after the route was replaced. The link is one that counted as on
  // screen above; now the lookup throws, and isOnScreen() has to answer false instead of passing
  // the exception on.
  auto bare = make(gateway);
  EXPECT_FALSE(bare->read(pushControllerProvider.notifier())->isOnScreen(push({{"link", "/apps/gmail"}})));
}

TEST_F(PushTest, AnAccessPushRefreshesTheAccessStateInFrontOrOpened) {
  auto gateway = std::make_shared<FakeMessagingGateway>();
  auto c = make(gateway);
  // Each GET of /v1/me is one reading of the access state, so the difference in this count shows a
  // refresh.
  auto reads = [&] { return http->requestsTo("GET", "/v1/me").size(); };
  const qsizetype started = reads();  // the access check of the start
  // A push of another kind must not cause a reading; this is the baseline for the two access
  // pushes.
  gateway->foreground.add(push({{"kind", "done"}}));
  clock.flush();
  EXPECT_EQ(reads(), started);
  gateway->foreground.add(push({{"kind", "access"}}));
  clock.flush();
  const qsizetype inFront = reads();
  EXPECT_GE(inFront, started + 1);
  gateway->opened.add(push({{"kind", "access"}}));
  clock.flush();
  EXPECT_EQ(reads(), inFront + 1);
}

TEST_F(PushTest, OpeningAPushLeadsToItsPlaceAndReportsTrackedOnes) {
  auto gateway = std::make_shared<FakeMessagingGateway>();
  auto c = make(gateway);
  gateway->opened.add(push({{"route", "vemba://c/abc"}, {"posthog", ""}}, true));
  gateway->opened.add(push({{"conversationId", "a b"}, {"posthog", "x"}}));
  gateway->opened.add(push({{"link", "/apps/gmail"}}, true));
  clock.flush();
  EXPECT_EQ(visited, (QStringList{"/c/abc", "/apps/gmail"}));
  // Only the first push is reported: the second has a posthog entry but is not tracked, and the
  // third is tracked but has no such entry.
  ASSERT_EQ(analytics->summary(), QStringList{"pushOpened"});
  EXPECT_EQ(analytics->calls[0].properties, (Json{{"route", "vemba://c/abc"}, {"posthog", ""}}));
  // A router that refuses leaves one line and nothing else.
  routes.go = [](Container&, const QString&) { throw std::runtime_error("not ready"); };
  auto refusing = make(gateway);
  // Capturing starts after make(), so the one line expected below comes from open() and not from
  // the start of the controller.
  DebugLogCapture log;
  refusing->read(pushControllerProvider.notifier())->open(push({{"conversationId", "abc"}}));
  clock.flush();
  EXPECT_EQ(log.lines(), QStringList{"[push] could not open /c/abc: not ready"});
}

// Wire names are matched exactly, so "forYou" is not "foryou". Anything unknown, a number or null
// included, becomes other instead of failing.
TEST(PushKindTest, FromWire) {
  EXPECT_EQ(pushKindFromWire("foryou"), PushKind::forYou);
  EXPECT_EQ(pushKindFromWire("forYou"), PushKind::other);
  EXPECT_EQ(pushKindFromWire(3), PushKind::other);
  EXPECT_EQ(pushKindFromWire(Json()), PushKind::other);
  EXPECT_EQ(pushKindFromWire("access"), PushKind::access);
}

}  // namespace
}  // namespace vemba
