/*
 * Runs FirebaseRemoteSwitches against a local server or a scripted HTTP client, and the flag
 * providers against a RemoteConfig driven by hand. Start-up answers at once with kept or default
 * values while a fetch goes on behind it: one POST obtains an installation id and token, a second
 * sends them to get the switches. After waitForFetch a test may expect the outcome. Limits and
 * intervals follow FakeClock, but sockets need real time, so some tests move both.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "core/container/container.h"
#include "core/network/qt_http_client.h"
#include "core/remote_config/default_remote_config.h"
#include "core/remote_config/firebase_remote_switches.h"
#include "core/remote_config/remote_flag_provider.h"
#include "core/utils/debug_log.h"
#include "support/fake_backend.h"
#include "support/fake_clock.h"
#include "support/fake_http_client.h"
#include "support/task_outcome.h"

using namespace std::chrono_literals;

namespace vemba {
namespace {

const QString kInstallations = QStringLiteral("/v1/projects/vemba-test/installations");
const QString kFetch = QStringLiteral("/v1/projects/vemba-test/namespaces/firebase:fetch");

// The id is the server's own, so a later request carrying fid-from-server shows that the reply's
// id was taken over from the one sent.
BackendReply installationReply() {
  return BackendReply::json({{"name", "projects/123/installations/fid-from-server"},
                             {"fid", "fid-from-server"},
                             {"refreshToken", "refresh"},
                             {"authToken", {{"token", "fis-token"}, {"expiresIn", "604800s"}}}});
}

BackendReply fetchReply(const char* discover) {
  return BackendReply::json(
      {{"entries", {{"discover_button_enabled", discover}}}, {"state", "UPDATE"}, {"templateVersion", "7"}});
}

// The real transport against a server on 127.0.0.1 playing Firebase Installations and Remote
// Config; limits and intervals run on virtual time.
class FirebaseRemoteSwitchesTest : public ::testing::Test {
protected:
  // dataDir is one folder for the whole test, so a second start finds what the first one stored,
  // as after a restart. Both services share one server and are told apart by path.
  RemoteSwitchesSettings settings() {
    RemoteSwitchesSettings s;
    s.apiKey = QStringLiteral("test-api-key");
    s.projectId = QStringLiteral("vemba-test");
    s.appId = QStringLiteral("1:123:ios:0123456789abcdef012345");
    s.appVersion = QStringLiteral("1.2.3");
    s.dataDir = dir.path();
    s.installationsBase = backend.url(QStringLiteral("/"));
    s.remoteConfigBase = backend.url(QStringLiteral("/"));
    return s;
  }

  std::shared_ptr<RemoteConfig> start() {
    auto out = testing::start(FirebaseRemoteSwitches::start(settings(), std::make_shared<QtHttpClient>()));
    EXPECT_TRUE(out->done) << "start-up never waits for the fetch";
    return *out->value;
  }

  // fetchDone belongs to the concrete class, hence the cast; a DefaultRemoteConfig would fail
  // here. qWaitFor runs the Qt event loop so that real replies can arrive, and the flush then runs
  // what they left queued on the virtual clock, such as notifications to listeners.
  void waitForFetch(const std::shared_ptr<RemoteConfig>& config) {
    auto* switches = dynamic_cast<FirebaseRemoteSwitches*>(config.get());
    ASSERT_TRUE(switches);
    auto done = testing::start(switches->fetchDone());
    ASSERT_TRUE(QTest::qWaitFor([&] { return done->done; }, 5000));
    clock.flush();
  }

  // Declared first, so it is built before the other members and destroyed after them.
  FakeClock clock;
  DebugLogCapture log;
  QTemporaryDir dir;
  FakeBackend backend;
};

TEST_F(FirebaseRemoteSwitchesTest, DefaultsFirstThenAFetchedFalseReachesTheDiscoverButton) {
  backend.on("POST", kInstallations, installationReply());
  backend.on("POST", kFetch, fetchReply("false"));
  auto config = start();
  EXPECT_TRUE(config->flag(QStringLiteral("discover_button_enabled")));
  EXPECT_FALSE(config->flag(QStringLiteral("unknown_switch")));

  Container container({remoteConfigProvider.overrideWithValue(config)});
  std::vector<bool> seen;
  // The immediate call records the default before the fetch ends, so {true, false} means exactly
  // one change was reported after it.
  auto sub = container.listen(
      discoverButtonOnProvider, [&](const bool& on) { seen.push_back(on); }, ListenOptions{.fireImmediately = true});
  waitForFetch(config);
  EXPECT_FALSE(config->flag(QStringLiteral("discover_button_enabled")));
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));

  const BackendRequest create = backend.requestsTo("POST", kInstallations).at(0);
  EXPECT_EQ(create.header("x-goog-api-key"), "test-api-key");
  const Json installation = create.json();
  // Twenty-two base64url characters: one from c to f, then 21 more. In that alphabet c to f are
  // the values 28 to 31, binary 0111xx, so the pattern fixes the first four bits.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[c-f][A-Za-z0-9_-]{21}$"))
                  .match(QString::fromStdString(installation["fid"].get<std::string>()))
                  .hasMatch());
  EXPECT_EQ(installation["authVersion"], "FIS_v2");
  EXPECT_EQ(installation["appId"], "1:123:ios:0123456789abcdef012345");
  EXPECT_TRUE(installation["sdkVersion"].is_string());

  const BackendRequest fetch = backend.requestsTo("POST", kFetch).at(0);
  EXPECT_EQ(fetch.header("x-goog-api-key"), "test-api-key");
  const Json body = fetch.json();
  EXPECT_EQ(body["appInstanceId"], "fid-from-server");
  EXPECT_EQ(body["appInstanceIdToken"], "fis-token");
  EXPECT_EQ(body["appId"], "1:123:ios:0123456789abcdef012345");
  EXPECT_EQ(body["appVersion"], "1.2.3");
}

TEST_F(FirebaseRemoteSwitchesTest, ASlowFetchHoldsNothingAndGivesUpAfterTenSeconds) {
  backend.on("POST", kInstallations, installationReply().headDelay(3s));
  auto config = start();
  // Waits in real time until the request has reached the server. Virtual time still stands at 0,
  // so the whole limit lies ahead.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !backend.requestsTo("POST", kInstallations).isEmpty(); }, 5000));
  EXPECT_EQ(clock.elapsedMs(), 0);
  EXPECT_TRUE(config->flag(QStringLiteral("discover_button_enabled")));
  // 9999 ms must not end the fetch and 1 ms more must, which pins the limit at 10 s.
  clock.advance(9999ms);
  EXPECT_FALSE(log.contains(QStringLiteral("[remote config] fetch failed")));
  clock.advance(1ms);
  waitForFetch(config);
  EXPECT_TRUE(log.contains(QStringLiteral("[remote config] fetch failed: ")));
  EXPECT_TRUE(config->flag(QStringLiteral("discover_button_enabled")));
}

// A fetch nobody waits for any more ends its request: past its limit, or once the switches are gone, nothing
// of it runs on past the objects it would touch.
TEST_F(FirebaseRemoteSwitchesTest, NoRequestOfTheFetchOutlivesItsLimitOrTheSwitches) {
  for (const bool limitPasses : {true, false}) {
    SCOPED_TRACE(limitPasses ? "the limit passes" : "the switches go");
    // A folder for each pass, so the second cannot find anything the first one stored.
    QTemporaryDir data;
    RemoteSwitchesSettings s = settings();
    s.dataDir = data.path();
    auto http = std::make_shared<FakeHttpClient>();
    http->on("POST", kInstallations, FakeHttpClient::Reply::never());
    auto out = testing::start(FirebaseRemoteSwitches::start(s, http));
    clock.flush();
    ASSERT_TRUE(out->done);
    // Takes the reference out of the task's outcome and clears the outcome as well. A copy left
    // there would keep the switches alive after config.reset() and hide whether their request
    // ends.
    std::shared_ptr<RemoteConfig> config = std::move(*out->value);
    out->value.reset();
    EXPECT_EQ(http->inFlight(), 1);
    if (limitPasses) {
      clock.advance(10s);
      EXPECT_EQ(http->inFlight(), 0) << "the installation request is ended with the fetch";
      EXPECT_TRUE(log.contains(QStringLiteral("[remote config] fetch failed: ")));
    } else {
      config.reset();
      clock.flush();
      EXPECT_EQ(http->inFlight(), 0) << "the request goes with the switches";
      // A count of 1 is the test's own pointer, so no unfinished task still holds the client.
      EXPECT_EQ(http.use_count(), 1) << "and so does the transport";
    }
  }
}

TEST_F(FirebaseRemoteSwitchesTest, ADeferredFetchWaitsForItsTurnAndNeverOutlivesTheSwitches) {
  for (const bool switchesGoFirst : {false, true}) {
    SCOPED_TRACE(switchesGoFirst ? "the switches go first" : "the turn comes");
    QTemporaryDir data;
    RemoteSwitchesSettings s = settings();
    s.dataDir = data.path();
    std::function<void()> turn;
    // Stores the fetch instead of running it, so the test decides when its turn comes.
    s.fetchWhen = [&turn](std::function<void()> fetch) { turn = std::move(fetch); };
    auto http = std::make_shared<FakeHttpClient>();
    http->on("POST", kInstallations, FakeHttpClient::Reply::never());
    auto out = testing::start(FirebaseRemoteSwitches::start(s, http));
    clock.flush();
    ASSERT_TRUE(out->done);
    std::shared_ptr<RemoteConfig> config = std::move(*out->value);
    out->value.reset();
    ASSERT_TRUE(turn);
    EXPECT_EQ(http->inFlight(), 0) << "nothing is asked before the turn";
    if (switchesGoFirst) config.reset();
    // Called even when the switches are already gone: the stored function must then do nothing,
    // neither touch them nor send a request.
    turn();
    clock.flush();
    EXPECT_EQ(http->inFlight(), switchesGoFirst ? 0 : 1);
  }
}

TEST_F(FirebaseRemoteSwitchesTest, TheLastRunsValuesAreActiveAtStartAndTheHourIsHonouredAcrossARestart) {
  backend.on("POST", kInstallations, installationReply());
  backend.on("POST", kFetch, fetchReply("false"));
  // The temporary config dies at the end of this statement, so the next start can know the values
  // only from dataDir.
  waitForFetch(start());
  ASSERT_EQ(backend.requestsTo("POST", kFetch).size(), 1);

  // Half an hour later: the kept values answer at once, and nothing is fetched.
  clock.advance(30min);
  {
    auto config = start();
    EXPECT_FALSE(config->flag(QStringLiteral("discover_button_enabled")));
    waitForFetch(config);
    // Gives a stray request real time to reach the server before the count is checked.
    QTest::qWait(20);
    EXPECT_EQ(backend.requestsTo("POST", kFetch).size(), 1);
  }

  // Past the hour the next start fetches again, offering the installation id it kept.
  clock.advance(31min);
  // 30 and 31 minutes make 61 since the first fetch, past the hour. The new reply differs from the
  // kept false, so a true flag can only come from a second fetch.
  backend.on("POST", kFetch, fetchReply("true"));
  auto config = start();
  EXPECT_FALSE(config->flag(QStringLiteral("discover_button_enabled")));
  waitForFetch(config);
  ASSERT_EQ(backend.requestsTo("POST", kFetch).size(), 2);
  // The second installation request offers the id kept on disk, not a newly made one.
  EXPECT_EQ(backend.requestsTo("POST", kInstallations).at(1).json()["fid"], "fid-from-server");
  EXPECT_TRUE(config->flag(QStringLiteral("discover_button_enabled")));
}

TEST_F(FirebaseRemoteSwitchesTest, AFailedFetchKeepsTheHourOpenAndAnUnconfiguredProjectGivesTheDefaults) {
  backend.on("POST", kInstallations, BackendReply::status(503));
  waitForFetch(start());
  EXPECT_TRUE(
      log.contains(QStringLiteral("[remote config] fetch failed: the installations service answered HTTP 503")));
  // No virtual time passes before the next start. Had the 503 been recorded as a fetch, this start
  // would send nothing and the flag would stay true.
  backend.on("POST", kInstallations, installationReply());
  backend.on("POST", kFetch, fetchReply("false"));
  auto config = start();
  waitForFetch(config);
  EXPECT_FALSE(config->flag(QStringLiteral("discover_button_enabled"))) << "a failed fetch does not start the hour";

  RemoteSwitchesSettings s = settings();
  s.apiKey.clear();
  auto out = testing::start(FirebaseRemoteSwitches::start(s, std::make_shared<QtHttpClient>()));
  ASSERT_TRUE(out->done);
  // A missing setting still yields a working config with the defaults and a log line, not a failed
  // task.
  EXPECT_TRUE(std::dynamic_pointer_cast<DefaultRemoteConfig>(*out->value));
  EXPECT_TRUE(log.contains(QStringLiteral("[remote config] did not start: the Firebase project is not configured")));
}

TEST(RemoteValueTest, ReadsAsRemoteConfigReadsBooleans) {
  for (const char* yes : {"true", "TRUE", "1", "t", "yes", "y", "on"})
    EXPECT_TRUE(remoteValueAsBool(QString::fromLatin1(yes))) << yes;
  // Whatever is not a known yes reads as false, including empty text and unknown words such as
  // "maybe".
  for (const char* no : {"false", "0", "", "off", "no", "maybe"})
    EXPECT_FALSE(remoteValueAsBool(QString::fromLatin1(no))) << no;
}

// A RemoteConfig whose values and updates the test drives.
class ScriptedRemoteConfig : public RemoteConfig {
public:
  bool flag(const QString& key) const override { return values.value(key, false); }
  Broadcast<QSet<QString>>& updates() override { return stream; }
  // Changing a value here tells nobody; the test announces keys through stream itself and so can
  // separate the change from its news.
  QHash<QString, bool> values;
  Broadcast<QSet<QString>> stream;
};

TEST(RemoteFlagProviderTest, EmitsAtOnceAndOnlyForUpdatesNamingItsKey) {
  FakeClock clock;
  auto config = std::make_shared<ScriptedRemoteConfig>();
  config->values = {{QStringLiteral("a"), true}, {QStringLiteral("b"), true}};
  Container container({remoteConfigProvider.overrideWithValue(config)});
  std::vector<AsyncValue<bool>> seen;
  auto sub =
      container.listen(remoteFlagProvider(QStringLiteral("a")), [&](const AsyncValue<bool>& v) { seen.push_back(v); });
  clock.flush();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen.back().value(), true);

  config->values[QStringLiteral("a")] = false;
  // The value of a is already false, but the update names only b. The provider goes by the names
  // in the update, so its listener must stay silent.
  config->stream.add({QStringLiteral("b")});
  clock.flush();
  EXPECT_EQ(seen.size(), 1u) << "an update for other keys leaves this one alone";
  config->stream.add({QStringLiteral("a"), QStringLiteral("b")});
  clock.flush();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen.back().value(), false);
}

TEST(RemoteFlagProviderTest, TheDiscoverButtonIsOnBeforeAnyValueAndWithTheBuiltInDefaults) {
  FakeClock clock;
  Container container;
  // Read before the clock runs anything, so no value has come through yet and the provider's own
  // fallback answers. The read after the flush covers the built-in defaults.
  EXPECT_TRUE(container.read(discoverButtonOnProvider));
  clock.flush();
  EXPECT_TRUE(container.read(discoverButtonOnProvider));
  DefaultRemoteConfig defaults;
  EXPECT_FALSE(defaults.flag(QStringLiteral("other")));
}

}  // namespace
}  // namespace vemba
