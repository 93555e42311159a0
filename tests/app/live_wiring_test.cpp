/*
 * Runs the app's live wiring in a real container, with fakes at its edges for time, HTTP, sign-in,
 * preferences, lifecycle and connectivity, and checks how the parts affect each other. A plain
 * table first covers how the data of a push becomes a location. The fixtures script the server in
 * their constructors, and each test then calls make() and drives the container. Server answers
 * read fixture fields at the time of the request, so a test changes the account midway by setting
 * a field. Work moves in turns: clock.flush() or advance() lets answers arrive, and c->flush()
 * passes changed state on between providers.
 */
#include <gtest/gtest.h>

#include "app/wiring/live_wiring.h"
#include "core/network/api_providers.h"
#include "core/network/connection_supervisor.h"
#include "core/network/event_pulse.h"
#include "core/network/events_providers.h"
#include "core/platform/shared_preferences_provider.h"
#include "features/auth/domain/auth_providers.h"
#include "features/auth/presentation/account_access_provider.h"
#include "features/conversations/presentation/conversations_notifier.h"
#include "features/invites/data/invite_api.h"
#include "features/conversations/presentation/thread_notifier.h"
#include "features/conversations/presentation/thread_stall_notifier.h"
#include "features/settings/presentation/me_provider.h"
#include "support/fake_auth_service.h"
#include "support/fake_clock.h"
#include "support/fake_connectivity.h"
#include "support/fake_http_client.h"
#include "support/fake_lifecycle.h"
#include "support/in_memory_preference_store.h"
#include "support/task_outcome.h"

using namespace std::chrono_literals;

namespace vemba {
namespace {

using Reply = FakeHttpClient::Reply;

// A route that leads nowhere falls back to conversationId: the https route with id abc still gives
// /c/abc. The id has to be well formed too, so "a b" and one of 65 characters give nothing. A
// number where text belongs, or data that is no map, gives no location instead of an error.
TEST(LiveWiring, PushLocations) {
  const PushRoutes routes = pushRoutes();
  struct Case {
    Json data;
    std::optional<QString> location;
  };
  const Case cases[] = {
      {{{"route", "vemba://c/abc"}}, "/c/abc"},
      {{{"route", "https://example.com/c/abc"}, {"conversationId", "abc"}}, "/c/abc"},
      {{{"conversationId", "a b"}}, std::nullopt},
      {{{"link", "/apps/gmail"}}, "/apps/gmail"},
      {{{"link", ""}, {"deeplink", "/chats"}}, std::nullopt},  // "link" is present: "deeplink" is not read
      {{{"deeplink", "/chats"}}, "/chats"},
      {{{"route", "  //chats//"}}, std::nullopt},  // an authority is no in-app path
      {{{"route", "/c//abc"}}, "/c/abc"},
      {{{"route", "/discover?idea=i1"}}, "/discover?idea=i1"},
      {{{"route", "chats"}}, std::nullopt},
      {{{"route", 42}, {"conversationId", QString(65, u'x').toStdString()}}, std::nullopt},
      {Json("not a map"), std::nullopt},
  };
  for (const Case& k : cases) EXPECT_EQ(pushLocation(k.data, routes), k.location) << k.data.dump();
}

// The live connection's status, pulse and reconnect as the stall watchdog sees them.
class LiveWiringTest : public ::testing::Test {
protected:
  LiveWiringTest() {
    // The first stream ends after its head, the next stays open.
    http.on("GET", "/v1/events",
            {Reply::stream().event(R"({"type":"ready","data":{"head":0}})"),
             Reply::stream().event(R"({"type":"ready","data":{"head":0}})").holdOpen()});
    // The answer is built per request, so a test can set accountDown before make() or between two
    // reads of the account.
    http.on("GET", "/v1/me", [this](const HttpRequest&) {
      return accountDown ? Reply::status(500) : Reply::json(Json{{"id", "u1"}, {"access", {{"state", "active"}}}});
    });
    auth->signInAs(QStringLiteral("u1"));
  }
  // The fakes are added behind the live wiring's own overrides, so what runs between the edges is
  // the wiring under test. The container shares ownership of the fakes it is given, and the
  // fixture's members outlive the container a test holds.
  std::unique_ptr<Container> make() {
    std::vector<Override> overrides = liveWiringOverrides();
    for (Override o :
         {authServiceProvider.overrideWithValue(auth), authTokenProvider.overrideWithValue(auth),
          apiBaseUrlProvider.overrideWithValue(QStringLiteral("https://api.test")),
          sharedPreferencesProvider.overrideWithValue(prefs), appLifecycleProvider.overrideWithValue(lifecycle),
          connectivityGatewayProvider.overrideWithValue(connectivity)})
      overrides.push_back(o);
    return std::make_unique<Container>(std::move(overrides));
  }
  bool accountDown = false;

  // As the first of these members the clock is set up before the fakes and destroyed after them.
  FakeClock clock;
  FakeHttpClient http;
  // make() adds no override for the HTTP client; this is where the fixture puts the fake one in.
  // It is initialised from http, so it must be declared after it, and it is destroyed before it.
  FakeHttpClient::Installed installed = http.install();
  std::shared_ptr<FakeAuthService> auth = std::make_shared<FakeAuthService>();
  std::shared_ptr<InMemoryPreferenceStore> prefs = std::make_shared<InMemoryPreferenceStore>();
  std::shared_ptr<FakeLifecycle> lifecycle = std::make_shared<FakeLifecycle>();
  std::shared_ptr<FakeConnectivity> connectivity = std::make_shared<FakeConnectivity>();
};

TEST_F(LiveWiringTest, TheStallWatchdogHearsTheLiveConnection) {
  auto c = make();
  std::shared_ptr<StallSignals> stall = c->read(stallSignalsProvider);
  int connected = 0, beats = 0;
  auto stopConnected = stall->onConnected([&] { ++connected; });
  auto stopPulse = stall->listenPulse(QStringLiteral("c1"), [&] { ++beats; });
  EXPECT_FALSE(stall->connectionUp());
  // Held as the root view holds it: it connects once the account is known to be admitted.
  auto connection = c->listen(eventsConnectionProvider, [](const auto&) {});
  // The account's answer has to come in, reach the providers that depend on it, and only then can
  // the stream open, hence a clock flush on both sides of the container's.
  clock.flush();
  c->flush();
  clock.flush();
  // The first stream sent its ready event and ended: that counts as one connect, yet the
  // connection is down again by now.
  EXPECT_EQ(connected, 1);
  EXPECT_EQ(c->read(eventsStatusProvider), EventsStatus::reconnecting);
  EXPECT_FALSE(stall->connectionUp());
  c->read(eventPulseProvider)->beat(QStringLiteral("c1"));
  c->read(eventPulseProvider)->beat(QStringLiteral("c2"));
  // The listener was registered for c1, so the beat for c2 does not count.
  EXPECT_EQ(beats, 1);
  // This opens the second scripted stream, which stays open, so the count goes to 2 and the
  // connection stays up. The clock is flushed but not advanced: the reconnect waits for no delay.
  stall->reconnectNow();
  clock.flush();
  EXPECT_TRUE(stall->connectionUp());
  EXPECT_EQ(connected, 2);
  stopConnected();
  stopPulse();
  // Both stop functions have run, so this beat must leave the count at 1.
  c->read(eventPulseProvider)->beat(QStringLiteral("c1"));
  EXPECT_EQ(beats, 1);
}

TEST_F(LiveWiringTest, TheSupervisorReadsTheAccountAgain) {
  accountDown = true;
  auto c = make();
  int accountLoads = 0;
  // With fireImmediately the state at the time of listening is reported too, so the first load
  // counts as 1. Each later report of a loading state adds one more.
  auto me = c->listen(
      meProvider, [&](const AsyncValue<AppUser>& next) { accountLoads += next.isLoading(); },
      ListenOptions{.fireImmediately = true});
  // These two reads are made for their effect, as the values are dropped: they bring the
  // connection and the supervisor to life before the network reports anything.
  c->read(eventsConnectionProvider);
  c->read(connectionSupervisorProvider);
  connectivity->report({NetworkLink::wifi});
  clock.flush();
  ASSERT_TRUE(c->read(meProvider).hasError());
  // The one load is the first one; the wifi report before the flush did not start another.
  EXPECT_EQ(accountLoads, 1);
  accountDown = false;
  // A network change reads a failed record again...
  connectivity->report({NetworkLink::ethernet});
  c->flush();
  clock.flush();
  ASSERT_TRUE(c->read(meProvider).hasValue());
  EXPECT_EQ(accountLoads, 2);
  // ...but not a good one.
  connectivity->report({NetworkLink::wifi});
  clock.flush();
  EXPECT_EQ(accountLoads, 2);
  // Coming back from the background reads it in any case.
  lifecycle->move(AppLifecycleState::paused);
  lifecycle->move(AppLifecycleState::resumed);
  c->flush();
  clock.flush();
  // The record was good before the pause, so the third load comes from the resume and not from a
  // failed read.
  EXPECT_EQ(accountLoads, 3);
  EXPECT_TRUE(c->read(meProvider).hasValue());
}

// The user's per-user requests wait for the account's access, and for an active one.
class AccessGateTest : public LiveWiringTest {
protected:
  // The base constructor runs first, so this answer for /v1/me takes the place of the base's, and
  // accountDown has no effect here. The one second delay gives the tests a time in which the
  // access is not yet known.
  AccessGateTest() {
    http.on("GET", "/v1/me", [this](const HttpRequest&) {
      return Reply::json(Json{{"id", "u1"}, {"access", {{"state", access.toStdString()}}}}).delay(1s);
    });
    // For an account that is not active the list is refused with a 403, which is how the app
    // learns that the access it holds is out of date.
    http.on("GET", "/v1/conversations", [this](const HttpRequest&) {
      if (access != QStringLiteral("active"))
        return Reply::json(Json{{"error", {{"code", "waitlisted"}, {"message", "On the list"}}}}, 403);
      return Reply::json(Json{{"items", Json::array({Json{{"id", "c1"}, {"title", "Trip"}}})}});
    });
  }
  // Method and path of each request in the order sent, such as "GET /v1/me"; host and query are
  // left out.
  QStringList paths() const {
    QStringList out;
    for (const HttpRequest& r : http.requests()) out << QString::fromLatin1(r.method) + QLatin1Char(' ') + r.url.path();
    return out;
  }
  // Requests of a user that went out without the user's session.
  QStringList sessionless() const {
    QStringList out;
    for (const HttpRequest& r : http.requests())
      if (headerValue(r.headers, "Authorization").isEmpty()) out << r.url.path();
    return out;
  }
  QString access = QStringLiteral("active");
};

TEST_F(AccessGateTest, NothingPerUserGoesOutBeforeTheAccessIsKnownNorAfterSignOut) {
  auto c = make();
  auto list = c->listen(conversationsProvider, [](const AsyncValue<QList<Conversation>>&) {});
  auto connection = c->listen(eventsConnectionProvider, [](const auto&) {});
  auto me = c->listen(meProvider, [](const AsyncValue<AppUser>&) {});
  clock.advance(500ms);
  // The access check and the account screen's read share one request.
  EXPECT_EQ(paths(), QStringList{"GET /v1/me"});
  EXPECT_TRUE(c->read(conversationsProvider).isLoading());
  // Together with the 500 ms above this makes 1100 ms, just past the delay of the account's
  // answer.
  clock.advance(600ms);
  c->flush();
  clock.flush();
  EXPECT_EQ(paths().count(QStringLiteral("GET /v1/me")), 1);
  EXPECT_EQ(paths().count(QStringLiteral("GET /v1/conversations")), 1);
  EXPECT_TRUE(paths().contains(QStringLiteral("GET /v1/events")));
  EXPECT_TRUE(c->read(conversationsProvider).isData());
  EXPECT_TRUE(c->read(meProvider).hasValue());

  const qsizetype before = http.requests().size();
  auth->set(std::nullopt);
  c->flush();
  clock.advance(5s);
  // A refresh asked for after sign-out must still finish, or its caller would wait for ever, but
  // it must send nothing.
  auto refreshed = testing::start(c->read(conversationsProvider.notifier())->refresh());
  clock.advance(5s);
  EXPECT_TRUE(refreshed->done);
  // This looks at the whole run for a request without a session; the count below also rules out
  // one sent with the old session.
  EXPECT_EQ(sessionless(), QStringList());
  EXPECT_EQ(http.requests().size(), before);
}

TEST_F(AccessGateTest, AListRefusedWhileHeldBackLoadsAgainOnceAdmitted) {
  auto c = make();
  auto list = c->listen(conversationsProvider, [](const AsyncValue<QList<Conversation>>&) {});
  clock.advance(1100ms);
  ASSERT_TRUE(c->read(conversationsProvider).isData());
  // The account turns waitlisted: the next read of the list is refused, and the list waits.
  access = QStringLiteral("waitlisted");
  c->invalidate(conversationsProvider);
  c->flush();
  // The refusal comes at once and the account is then read again, which takes its one second, so
  // 1100 ms cover both.
  clock.advance(1100ms);
  EXPECT_EQ(c->read(accountAccessProvider).value()->state, AccessState::waitlisted);
  EXPECT_EQ(c->read(eventsSessionProvider), std::nullopt);
  // Counted after the refusal, so the refused request is included and any further one would show.
  const qsizetype lists = http.requestsTo("GET", "/v1/conversations").size();
  clock.advance(10s);
  EXPECT_EQ(http.requestsTo("GET", "/v1/conversations").size(), lists);  // held back: nothing asked

  // "Check again" admits the account: the list loads without a retry of the user's.
  access = QStringLiteral("active");
  auto checked = testing::start(c->read(accountAccessProvider.notifier())->refresh());
  clock.advance(1100ms);
  ASSERT_TRUE(checked->done);
  c->flush();
  clock.flush();
  // Exactly one more request: being admitted triggers a single load, not one per provider that
  // changed.
  EXPECT_EQ(http.requestsTo("GET", "/v1/conversations").size(), lists + 1);
  ASSERT_TRUE(c->read(conversationsProvider).isData());
  EXPECT_EQ(c->read(conversationsProvider).value()->size(), 1);
  EXPECT_EQ(c->read(eventsSessionProvider), QStringLiteral("u1"));
}

}  // namespace
}  // namespace vemba
