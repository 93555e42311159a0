/*
 * Checks which analytics calls follow from changes of the session and of the connected profile.
 * The identity tests change a scripted auth service, let the queued work run and compare the calls
 * kept by a recording analytics object. The log test puts the real PostHog client on a fake HTTP
 * backend instead and reads the captured log lines. The profile tests publish profiles through a
 * container and count the sends, and the last group checks how the property map is put together.
 * Delayed work runs on a FakeClock, so a test has to flush or advance it before it looks at the
 * result.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include "app/analytics_identity.h"
#include "app/analytics_profile.h"
#include "app/connected_profile.h"
#include "core/analytics/analytics_provider.h"
#include "core/analytics/posthog_analytics.h"
#include "core/network/qt_http_client.h"
#include "core/utils/debug_log.h"
#include "support/fake_backend.h"
#include "support/fake_clock.h"
#include "support/recording_analytics.h"
#include "support/scripted_auth_service.h"
#include "support/task_outcome.h"
#include "features/auth/domain/auth_providers.h"

using namespace std::chrono_literals;

namespace vemba {
namespace {

// Mail and name are fixed, so two sessions with the same uid differ in the photo alone, which is
// what the token refresh step needs. The log test searches for these same literals, so change them
// in both places.
AuthSession session(const char* uid, std::optional<QString> photo = std::nullopt) {
  return AuthSession{QString::fromLatin1(uid), QStringLiteral("ada@example.com"), QStringLiteral("Ada Lovelace"),
                     std::move(photo)};
}

class AnalyticsIdentityTest : public ::testing::Test {
protected:
  // The identity gets a callback that reads the fixture's member when it is called, not a copy of
  // the pointer made here.
  void SetUp() override {
    identity = std::make_unique<AnalyticsIdentity>([this] { return analytics; });
  }

  // Runs a change and returns the calls it made.
  QStringList step(const std::optional<AuthSession>& next) {
    // Clearing first makes the summary hold this change's calls and none from earlier steps.
    analytics->calls.clear();
    auth->setSession(next);
    // The reaction to a new session is queued, so without the flush the summary could be taken too
    // early.
    clock.flush();
    return analytics->summary();
  }

  // Members are destroyed in reverse order: the identity goes before the container it follows, and
  // the clock outlives them all.
  FakeClock clock;
  std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
  // Starts signed in as u1, so follow() meets a session that already exists instead of a change.
  std::shared_ptr<ScriptedAuthService> auth = std::make_shared<ScriptedAuthService>(session("u1"));
  Container container{{authServiceProvider.overrideWithValue(auth)}};
  std::unique_ptr<AnalyticsIdentity> identity;
};

TEST_F(AnalyticsIdentityTest, TheSignInAndSignOutSequence) {
  identity->follow(container);
  EXPECT_TRUE(analytics->calls.empty()) << "nothing before the first frame";
  // follow() has made no call up to here. The first calls are expected once the Qt event loop has
  // turned and the clock's waiting work has run.
  QCoreApplication::processEvents();
  clock.flush();
  ASSERT_EQ(analytics->summary(), (QStringList{"identify u1", "capture signed_in"}));
  // This reference points into the recorded list and holds until step() clears it, so it is used
  // before the table below runs.
  const RecordingAnalytics::Call& identify = analytics->calls[0];
  EXPECT_EQ(identify.properties, (Json{{"email", "ada@example.com"}, {"name", "Ada Lovelace"}, {"dev_login", false}}));
  EXPECT_EQ(identify.setOnce, (Json{{"first_seen_at", "2025-06-11T08:00:00.000Z"}}));
  EXPECT_FALSE(analytics->calls[1].properties.has_value());

  // The rows build on each other, as one identity lives through them all. After u1 is known, a new
  // photo for u1 gives no call; no session gives signed_out and then reset; u1 again gives
  // identify and signed_in; going straight from u1 to u2 gives identify alone, since there was no
  // signed-out state in between. Moving a row changes what the next one should expect.
  struct Step {
    const char* name;
    std::optional<AuthSession> session;
    QStringList calls;
  };
  const Step steps[] = {
      {"token refresh keeps the uid", session("u1", QStringLiteral("https://p/1.png")), {}},
      {"sign-out: the event before the reset", std::nullopt, {"capture signed_out", "reset"}},
      {"signed out again", std::nullopt, {}},
      {"signing in again", session("u1"), {"identify u1", "capture signed_in"}},
      {"a switch of user is no sign-in", session("u2"), {"identify u2"}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(step(s.session), s.calls);
  }
}

TEST_F(AnalyticsIdentityTest, ASessionWithoutMailOrNameLeavesThemOut) {
  // sync() is called directly, so neither the container nor the auth service takes part.
  identity->sync(AuthSession{QStringLiteral("u3"), std::nullopt, std::nullopt, std::nullopt});
  clock.flush();
  ASSERT_EQ(analytics->calls.size(), 2u);
  // The whole map is compared, so a missing mail or name must leave its key out; a key holding
  // null would fail here.
  EXPECT_EQ(analytics->calls[0].properties, (Json{{"dev_login", false}}));
}

// Identify through the real service with a failing transport: every line written along the way is
// free of the user's e-mail and name.
TEST(AnalyticsIdentityLogTest, NoPersonalDataReachesALogLine) {
  FakeClock clock;
  // The capture exists before the client starts, so lines written during start-up are checked too.
  DebugLogCapture log;
  QTemporaryDir dir;
  FakeBackend backend;
  // The replies are used in turn: the 500 leads to the "retrying" line and the 400 to the
  // "refused" line, so both ways of reporting a failure are searched for personal data.
  backend.on("POST", QStringLiteral("/batch/"),
             QList<BackendReply>{BackendReply::status(500), BackendReply::status(400)});
  PostHogSettings settings;
  settings.config = {.projectKey = QStringLiteral("phc_key"), .host = backend.url(QStringLiteral("/")).toString()};
  settings.dataDir = dir.path();
  auto started = testing::start(PostHogAnalytics::start(settings, std::make_shared<QtHttpClient>()));
  // The result is dereferenced next, which needs a finished start; the assertion ends the test
  // otherwise.
  ASSERT_TRUE(started->done);
  std::shared_ptr<Analytics> analytics = *started->value;

  AnalyticsIdentity identity([analytics] { return analytics; });
  identity.sync(session("u1"));
  identity.sync(std::nullopt);
  // Fake time starts the send, but the HTTP reply comes through the real event loop, hence the
  // wait of up to 5000 ms. The retry must be scheduled before the clock moves again, so the next
  // advance comes after the "retrying" line is seen.
  clock.advance(10s);
  ASSERT_TRUE(QTest::qWaitFor([&] { return log.contains(QStringLiteral("retrying")); }, 5000));
  clock.advance(5s);
  ASSERT_TRUE(QTest::qWaitFor([&] { return log.contains(QStringLiteral("refused")); }, 5000));
  // With an empty log the loop below would pass without checking anything.
  ASSERT_FALSE(log.lines().isEmpty());
  for (const QString& line : log.lines()) {
    EXPECT_FALSE(line.contains(QStringLiteral("ada@example.com"))) << line.toStdString();
    EXPECT_FALSE(line.contains(QStringLiteral("Ada"))) << line.toStdString();
    EXPECT_FALSE(line.contains(QStringLiteral("Lovelace"))) << line.toStdString();
  }
  // The data did go to the service: it was only kept out of the log.
  EXPECT_NE(backend.requests().at(0).body.indexOf("ada@example.com"), -1);
}

// A connected profile the test sets directly.
class ScriptedProfile : public ConnectedProfileNotifier {
public:
  // Starts as signed out, so there is nothing to send before the first step sets a profile.
  std::optional<ConnectedProfile> build() override { return std::nullopt; }
  void set(std::optional<ConnectedProfile> next) { setState(std::move(next)); }
};

TEST(AnalyticsProfileTest, OneSendPerDistinctUserAndMap) {
  FakeClock clock;
  auto analytics = std::make_shared<RecordingAnalytics>();
  std::shared_ptr<ScriptedProfile> profile;
  // The factory keeps the notifier it makes in profile, which is null until the provider is first
  // built. The sender created below has to bring that about before the loop calls set().
  Container container({analyticsProvider.overrideWithValue(analytics), connectedProfileProvider.overrideWith([&] {
                         profile = std::make_shared<ScriptedProfile>();
                         return profile;
                       })});
  AnalyticsProfile sender(container);
  const Json two{{"connected_apps", {"gmail", "uber"}}, {"connected_apps_count", 2}};
  const Json three{{"connected_apps", {"gmail", "slack", "uber"}}, {"connected_apps_count", 3}};
  struct Step {
    const char* name;
    std::optional<ConnectedProfile> value;
    int sends;
  };
  // One sender runs through all rows, and what it sent last decides the next count. For u1, two is
  // sent once and its repeat is not; three is new; three for u2 counts as new because the user
  // differs. Signing out sends nothing but forgets the last send, so the same map for u2 goes out
  // again.
  const Step steps[] = {
      {"an empty map", ConnectedProfile{QStringLiteral("u1"), Json::object()}, 0},
      {"a first map", ConnectedProfile{QStringLiteral("u1"), two}, 1},
      {"the same map again", ConnectedProfile{QStringLiteral("u1"), two}, 0},
      {"a new map", ConnectedProfile{QStringLiteral("u1"), three}, 1},
      {"the same map for another user", ConnectedProfile{QStringLiteral("u2"), three}, 1},
      {"signed out", std::nullopt, 0},
      {"the same map after signing in again", ConnectedProfile{QStringLiteral("u2"), three}, 1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    analytics->calls.clear();
    profile->set(s.value);
    clock.flush();
    EXPECT_EQ(static_cast<int>(analytics->calls.size()), s.sends);
    // Rows that expect a send all hold a profile, so the value can be dereferenced here.
    if (s.sends) {
      EXPECT_EQ(analytics->calls.back().properties, s.value->properties);
    }
  }
}

// A stand-in for a group's entry (the connected apps), reloaded by the test.
inline const auto appsSourceProvider =
    AsyncProvider<QStringList>("appsSourceProvider", [](Ref&) -> QCoro::Task<QStringList> {
      // Deliberately not in alphabetical order: the test below expects gmail before uber, so it
      // also covers the sorting.
      co_return QStringList{QStringLiteral("uber"), QStringLiteral("gmail")};
    });

// A profile computed from that entry the way the real groups read theirs.
class AppsProfile : public ConnectedProfileNotifier {
public:
  std::optional<ConnectedProfile> build() override {
    // Watching rebuilds this profile on each change of the entry, including the move into a
    // reload. The local copy must stay alive while the pointer taken from it is in use.
    const AsyncValue<QStringList> apps = ref().watch(appsSourceProvider);
    const QStringList* known = knownProfileValue(apps);
    // A null pointer becomes nullopt, which leaves the apps group out of the map.
    return ConnectedProfile{QStringLiteral("u1"),
                            connectedProfile(std::nullopt, known ? std::optional(*known) : std::nullopt, std::nullopt,
                                             std::nullopt, std::nullopt, std::nullopt)};
  }
};

TEST(AnalyticsProfileTest, AGroupWhoseEntryReloadsKeepsItsLastValue) {
  FakeClock clock;
  auto analytics = std::make_shared<RecordingAnalytics>();
  Container container({analyticsProvider.overrideWithValue(analytics),
                       connectedProfileProvider.overrideWith([] { return std::make_shared<AppsProfile>(); })});
  AnalyticsProfile sender(container);
  clock.flush();
  // One call and not two: while the entry first loads the map is empty, and an empty map isn't
  // sent.
  ASSERT_EQ(analytics->calls.size(), 1u);
  // No account count was passed in, and the expected count of 2 equals the number of apps.
  EXPECT_EQ(
      analytics->calls[0].properties,
      (Json{{"connected_apps", {"gmail", "uber"}}, {"connected_apps_count", 2}, {"connected_accounts_count", 2}}));

  // During the reload the entry still carries its old list, so the rebuilt map equals the one
  // already sent.
  container.refresh(appsSourceProvider);
  clock.flush();
  EXPECT_EQ(analytics->calls.size(), 1u) << "a reload neither drops the group nor sends it again";
}

TEST(ConnectedProfileTest, GroupsAppearOnlyWhenKnown) {
  const QStringList apps{QStringLiteral("uber"), QStringLiteral("Gmail"), QStringLiteral("amazon")};
  // The sort is case-sensitive: "Gmail" comes before "amazon" because capitals order before small
  // letters.
  EXPECT_EQ(connectedProfile(4, apps, QStringList{QStringLiteral("netflix")}, true, 2, 1),
            (Json{{"connected_apps", {"Gmail", "amazon", "uber"}},
                  {"connected_apps_count", 3},
                  {"connected_accounts_count", 4},
                  {"signed_in_apps", {"netflix"}},
                  {"signed_in_apps_count", 1},
                  {"all_connected_count", 4},
                  {"trusted_people_count", 2},
                  {"trusted_places_count", 1},
                  {"call_assistant_set_up", true}}));
  // Saved sign-ins off for the account: no signed-in group and no total.
  EXPECT_EQ(connectedProfile(4, apps, std::nullopt, std::nullopt, std::nullopt, std::nullopt),
            (Json{{"connected_apps", {"Gmail", "amazon", "uber"}},
                  {"connected_apps_count", 3},
                  {"connected_accounts_count", 4}}));
  // False is a known answer and is kept, unlike nullopt, which drops the key.
  EXPECT_EQ(connectedProfile(std::nullopt, std::nullopt, std::nullopt, false, std::nullopt, std::nullopt),
            (Json{{"call_assistant_set_up", false}}));
}

TEST(ConnectedProfileTest, AnEntryIsKnownWheneverItHoldsAValue) {
  const auto error = std::make_exception_ptr(std::runtime_error("x"));
  struct Case {
    const char* name;
    AsyncValue<int> value;
    std::optional<int> known;
  };
  // The held value decides, not the state: a reload or a failure that still carries 3 counts as
  // known, and the same states without a value do not.
  const Case cases[] = {
      {"first load", AsyncValue<int>::loading(), std::nullopt},
      {"data", AsyncValue<int>::data(3), 3},
      {"reloading", AsyncValue<int>::loading(3), 3},
      {"failed reload", AsyncValue<int>::error(error, 3), 3},
      {"failed with no value", AsyncValue<int>::error(error), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int* known = knownProfileValue(c.value);
    EXPECT_EQ(known ? std::optional(*known) : std::nullopt, c.known);
  }
}

// The provider is read before and after the sign-in, so the second read shows that it was rebuilt
// for u1 and did not keep its first, empty result.
TEST(ConnectedProfileTest, FollowsTheSignedInUser) {
  FakeClock clock;
  auto auth = std::make_shared<ScriptedAuthService>();
  Container container({authServiceProvider.overrideWithValue(auth)});
  EXPECT_EQ(container.read(connectedProfileProvider), std::nullopt);
  auth->setSession(session("u1"));
  clock.flush();
  const auto profile = container.read(connectedProfileProvider);
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->uid, QStringLiteral("u1"));
}

}  // namespace
}  // namespace vemba
