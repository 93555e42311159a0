/*
 * Drives the profile and world providers against a fake backend and a fake clock, and checks what
 * a watcher sees through refreshes, failures and a change of user. The fixture signs in, seeds the
 * backend and subscribes to both providers before a test body runs. A test then sets a reply or a
 * fault, starts a refresh or a sign-in, and lets the clock run before it reads the providers
 * again.
 */
#include <gtest/gtest.h>

#include "features/profile/presentation/profile_providers.h"
#include "support/fake_clock.h"
#include "support/know_you_backend.h"
#include "support/signed_in_container.h"
#include "support/task_outcome.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;

struct ProfileStateTest : ::testing::Test {
  ProfileStateTest() : container(services.overrides()) {
    services.auth->tokenPerUser = true;
    backend.serveOn(*services.http);
    backend.seedUsual();
    // The callbacks do nothing; the two subscriptions are held so that both providers stay watched
    // for the whole test.
    watching = container.listen(profileProvider, [](const AsyncValue<Profile>&) {});
    worldWatch = container.listen(worldProvider, [](const AsyncValue<World>&) {});
  }
  // The profile held while something watches it, after the clock let its fetches end.
  AsyncValue<Profile> profile() {
    clock.flush();
    return container.read(profileProvider);
  }
  // The task is started but not awaited, so the clock has to run before it can be expected to be
  // done.
  void refresh() {
    auto out = testing::start(container.read(profileProvider.notifier())->refresh());
    clock.flush();
    EXPECT_TRUE(out->done);
  }
  // Counts from the start of the fixture, so the first load is included.
  int fetches(const char* path) { return int(services.http->requestsTo("GET", QString::fromLatin1(path)).size()); }

  // Members are destroyed in reverse order: the subscriptions go before the container, and the
  // clock outlives everything else here.
  FakeClock clock;
  test::SignedInServices services;
  KnowYouBackend backend;
  Container container;
  Subscription watching;
  Subscription worldWatch;
};

TEST_F(ProfileStateTest, ARefreshNeverShowsLoadingAndAFailureKeepsTheShownProfile) {
  ASSERT_TRUE(profile().hasValue());
  EXPECT_EQ(profile().value()->understanding, 62);
  QList<bool> loadingSeen;
  // Attached after the first load, so its loading state is not recorded; whatever the two
  // refreshes below emit is.
  Subscription seen = container.listen(profileProvider, [&loadingSeen](const AsyncValue<Profile>& v) { loadingSeen.append(v.isLoading()); });
  backend.fault(QStringLiteral("/v1/me/profile"), {500, 0ms, std::nullopt});
  refresh();
  EXPECT_TRUE(profile().isData()) << "the failure reports nothing";
  EXPECT_EQ(profile().value()->understanding, 62);
  backend.clearFault(QStringLiteral("/v1/me/profile"));
  backend.setProfile(Json{{"summary", "New"}, {"understanding", 70}});
  refresh();
  EXPECT_EQ(profile().value()->understanding, 70);
  EXPECT_FALSE(loadingSeen.contains(true));
}

TEST_F(ProfileStateTest, AFailureWithNothingShownStaysAFailureThroughARefresh) {
  backend.fault(QStringLiteral("/v1/me/profile"), {500, 0ms, std::nullopt});
  // Invalidated after the fault is set, so the fetch that follows meets the 500 and leaves no
  // profile to show.
  container.invalidate(profileProvider);
  EXPECT_TRUE(profile().hasError());
  EXPECT_FALSE(profile().hasValue());
  refresh();
  EXPECT_TRUE(profile().hasError());
  backend.clearFault(QStringLiteral("/v1/me/profile"));
  refresh();
  EXPECT_EQ(profile().value()->understanding, 62) << "the retry's refresh shows it";
}

TEST_F(ProfileStateTest, RefreshKnowYouFetchesBothAndTheWorldKeepsItsValueMeanwhile) {
  profile();
  ASSERT_TRUE(container.read(worldProvider).hasValue());
  // The slow reply has one area where the seeded world has four, so the size tells which world is
  // shown: at 10 ms still the old one, at 410 ms, past the 300 ms delay, the new one.
  backend.fault(QStringLiteral("/v1/me/world"), {std::nullopt, 300ms, Json{{"areas", Json::array({Json{{"key", "x"}}})}}});
  auto out = testing::start(refreshKnowYou(&container));
  clock.advance(10ms);
  EXPECT_TRUE(container.read(worldProvider).hasValue()) << "watchers keep the world while it loads";
  EXPECT_EQ(container.read(worldProvider).value()->areas.size(), 4);
  clock.advance(400ms);
  EXPECT_TRUE(out->done);
  EXPECT_EQ(container.read(worldProvider).value()->areas.size(), 1);
  // One fetch from the fixture's subscription and one from the refresh.
  EXPECT_EQ(fetches("/v1/me/profile"), 2);
  EXPECT_EQ(fetches("/v1/me/world"), 2);
}

TEST_F(ProfileStateTest, AnotherUserEmptiesTheConfirmedSetAndGetsTheirOwnPictures) {
  profile();
  container.read(confirmedMemoriesProvider.notifier())->update([](QSet<QString> s) {
    s.insert(QStringLiteral("m1"));
    return s;
  });
  EXPECT_EQ(container.read(confirmedMemoriesProvider), (QSet<QString>{"m1"}));
  // Only u2's profile is set here, before the sign-in that makes the providers fetch for u2.
  backend.setProfile(Json{{"summary", "Ben's"}, {"understanding", 5}}, QStringLiteral("u2"));
  services.auth->signInAs(QStringLiteral("u2"));
  clock.flush();
  EXPECT_TRUE(container.read(confirmedMemoriesProvider).isEmpty());
  EXPECT_EQ(profile().value()->summary, "Ben's");
  EXPECT_TRUE(container.read(worldProvider).value()->areas.isEmpty()) << "u2 has no world of u1's";
}

}  // namespace
}  // namespace vemba
