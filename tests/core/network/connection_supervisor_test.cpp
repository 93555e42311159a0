/*
 * Runs the supervisor and the events connection in one container, with fake sources for app state,
 * network links and HTTP, and checks when the event stream is stopped or opened again. A test
 * moves a fake, flushes the clock so that waiting work runs, and then looks at the status and at
 * the number of stream requests. Alongside it watches a quiet flag, which goes up on a return from
 * pause or a network change and falls after 45 s.
 */
#include <gtest/gtest.h>

#include "core/network/connection_supervisor.h"
#include "support/fake_clock.h"
#include "support/fake_connectivity.h"
#include "support/fake_http_client.h"
#include "support/fake_lifecycle.h"
#include "support/scripted_tokens.h"

using namespace std::chrono_literals;

namespace vemba {
namespace {

using Reply = FakeHttpClient::Reply;
using S = AppLifecycleState;
using L = NetworkLink;

// An empty set and a missing value both mean that nothing is known, which must not count as
// offline; nor does none when another link stands beside it.
TEST(IsOffline, OnlyAKnownSetOfNone) {
  EXPECT_TRUE(isOffline(NetworkLinks{L::none}));
  EXPECT_FALSE(isOffline(NetworkLinks{L::none, L::wifi}));
  EXPECT_FALSE(isOffline(NetworkLinks{}));
  EXPECT_FALSE(isOffline(std::nullopt));
}

class SupervisorTest : public ::testing::Test {
protected:
  SupervisorTest() {
    // The stream sends its ready event at once and then stays open, so a connection settles in
    // connected without any time passing.
    http.on("GET", "/v1/events", Reply::stream().event(R"({"type":"ready","data":{"head":0}})").holdOpen());
    // The root view keeps both alive.
    container.read(connectionSupervisorProvider);
    container.read(eventsConnectionProvider);
    // Lets the first stream open before a test body begins, which is why the counts below start
    // from 1.
    clock.flush();
  }
  std::shared_ptr<EventsConnection> connection() { return container.read(eventsConnectionProvider); }
  // Counts requests made so far, not streams now open, so it does not fall when a connection
  // stops; one more means one new attempt.
  int streams() const { return int(http.requestsTo("GET", "/v1/events").size()); }
  bool quiet() { return container.read(reconnectQuietProvider); }

  FakeClock clock;
  FakeHttpClient http;
  FakeHttpClient::Installed installed = http.install();
  std::shared_ptr<FakeLifecycle> lifecycle = std::make_shared<FakeLifecycle>();
  std::shared_ptr<FakeConnectivity> connectivity = std::make_shared<FakeConnectivity>();
  int accountReloads = 0;
  // Kept as the last member: its overrides copy the pointers above, which must be set by then, and
  // it is destroyed first, while the fakes it uses still exist.
  Container container{{
      eventsSessionProvider.overrideWithValue(QStringLiteral("u1")),
      authTokenProvider.overrideWithValue(std::make_shared<ScriptedTokens>()),
      apiBaseUrlProvider.overrideWithValue(QStringLiteral("https://api.test")),
      appLifecycleProvider.overrideWithValue(lifecycle),
      connectivityGatewayProvider.overrideWithValue(connectivity),
      supervisorTargetsProvider.overrideWithValue(
          SupervisorTargets{[this](Container&) { ++accountReloads; }, [](Container&) {}}),
  }};
};

TEST_F(SupervisorTest, LifecycleTable) {
  ASSERT_TRUE(connection());
  EXPECT_EQ(connection()->status(), EventsStatus::connected);
  EXPECT_EQ(container.read(eventsStatusProvider), EventsStatus::connected);
  // Focus loss is not a pause: the stream stays open.
  lifecycle->move(S::inactive);
  clock.flush();
  EXPECT_EQ(connection()->status(), EventsStatus::connected);
  EXPECT_EQ(streams(), 1);
  // Back to the front without a pause while connected: nothing.
  lifecycle->move(S::resumed);
  clock.flush();
  EXPECT_EQ(streams(), 1);
  EXPECT_FALSE(quiet());
  // Minimised: hidden then paused stop the connection once.
  lifecycle->move(S::hidden);
  lifecycle->move(S::paused);
  clock.flush();
  EXPECT_EQ(container.read(eventsStatusProvider), EventsStatus::stopped);
  // A full minute without another request shows that a stopped connection does not retry by
  // itself.
  clock.advance(1min);
  EXPECT_EQ(streams(), 1);
  // Shown again: resumed, quiet for 45 s, the account read again.
  lifecycle->move(S::resumed);
  clock.flush();
  EXPECT_EQ(streams(), 2);
  EXPECT_EQ(connection()->status(), EventsStatus::connected);
  EXPECT_TRUE(quiet());
  EXPECT_EQ(accountReloads, 1);
  clock.advance(45s);
  EXPECT_FALSE(quiet());
}

// Going inactive and back never passes through paused, yet resuming must cut the retry wait short:
// the clock is flushed but not advanced, and the second stream is already there.
TEST_F(SupervisorTest, ResumedWhileReconnectingReconnectsAtOnce) {
  http.failStream(TransportErrorKind::other);
  clock.flush();
  EXPECT_EQ(connection()->status(), EventsStatus::reconnecting);
  lifecycle->move(S::inactive);
  lifecycle->move(S::resumed);
  clock.flush();
  EXPECT_EQ(streams(), 2);
}

TEST_F(SupervisorTest, NetworkChanges) {
  // The first report after start is only stored.
  connectivity->report({L::wifi});
  clock.flush();
  EXPECT_FALSE(quiet());
  EXPECT_EQ(streams(), 1);
  // Moving from one working link to another counts as a change although the device was never
  // offline.
  connectivity->report({L::ethernet});
  clock.flush();
  EXPECT_TRUE(quiet());
  EXPECT_EQ(streams(), 2);
  clock.advance(30s);
  connectivity->report({L::none});
  clock.flush();
  EXPECT_TRUE(container.read(deviceOfflineProvider));
  EXPECT_EQ(streams(), 2);  // offline: no reconnect
  // Losing the link at 30 s started the quiet period anew. Counted from the ethernet report it
  // would have ended at 45 s; instead it still holds at 74 s and ends at 75 s.
  clock.advance(44s);
  EXPECT_TRUE(quiet());  // 45 s after the second change
  clock.advance(1s);
  EXPECT_FALSE(quiet());
}

// With no session there is a null connection, and the supervisor has to take the pause and the
// return with nothing to stop or resume. The fixture's own container follows the same lifecycle
// object, so the checks read from signedOut.
TEST_F(SupervisorTest, SignedOutMeansNoConnection) {
  Container signedOut{
      {appLifecycleProvider.overrideWithValue(lifecycle), connectivityGatewayProvider.overrideWithValue(connectivity)}};
  signedOut.read(connectionSupervisorProvider);
  EXPECT_EQ(signedOut.read(eventsConnectionProvider), nullptr);
  lifecycle->move(S::paused);
  lifecycle->move(S::resumed);
  clock.flush();
  EXPECT_EQ(signedOut.read(eventsStatusProvider), EventsStatus::stopped);
}

}  // namespace
}  // namespace vemba
