/*
 * Checks who has finished onboarding and how that is remembered. Each container combines a fake
 * signed-in user with an in-memory store, and a later container can share the store to act as a
 * restart. A false flag means onboarding is still due.
 */
#include <gtest/gtest.h>

#include "core/network/api_providers.h"
#include "core/platform/shared_preferences_provider.h"
#include "features/auth/domain/auth_providers.h"
#include "features/onboarding/presentation/onboarded_provider.h"
#include "support/fake_auth_service.h"
#include "support/in_memory_preference_store.h"
#include "support/run_task.h"

namespace vemba {
namespace {

// Sets the session directly, so the user is already signed in when a container first reads the
// service.
std::shared_ptr<FakeAuthService> signedIn(const QString& uid) {
  auto auth = std::make_shared<FakeAuthService>();
  AuthSession session;
  session.uid = uid;
  auth->session = session;
  return auth;
}

TEST(OnboardedTest, TheFlagIsKeptPerUser) {
  auto store = std::make_shared<InMemoryPreferenceStore>();
  {
    // This container lives only in the inner block. The later one for u1 can learn the flag only
    // from the shared store, not from state left in memory.
    Container c({authServiceProvider.overrideWithValue(signedIn(QStringLiteral("u1"))),
                 sharedPreferencesProvider.overrideWithValue(std::shared_ptr<PreferenceStore>(store))});
    EXPECT_FALSE(c.read(onboardedProvider));
    runTask(c.read(onboardedProvider.notifier())->complete());
    EXPECT_TRUE(c.read(onboardedProvider));
  }
  // The user id is part of the key, which is why u2 below still reads false from the same store.
  EXPECT_EQ(store->getBool(QStringLiteral("vemba.onboarded.u1")), true);
  Container again({authServiceProvider.overrideWithValue(signedIn(QStringLiteral("u1"))),
                   sharedPreferencesProvider.overrideWithValue(std::shared_ptr<PreferenceStore>(store))});
  EXPECT_TRUE(again.read(onboardedProvider));
  Container other({authServiceProvider.overrideWithValue(signedIn(QStringLiteral("u2"))),
                   sharedPreferencesProvider.overrideWithValue(std::shared_ptr<PreferenceStore>(store))});
  EXPECT_FALSE(other.read(onboardedProvider));
}

TEST(OnboardedTest, WithoutAStoreOrSignedOutOnboardingNeverShows) {
  Container noStore({authServiceProvider.overrideWithValue(signedIn(QStringLiteral("u1")))});
  // With nowhere to keep the flag it reads true; otherwise onboarding would come back at each
  // start.
  EXPECT_TRUE(noStore.read(onboardedProvider));
  Container signedOut({authServiceProvider.overrideWithValue(std::make_shared<FakeAuthService>()),
                       sharedPreferencesProvider.overrideWithValue(
                           std::shared_ptr<PreferenceStore>(std::make_shared<InMemoryPreferenceStore>()))});
  EXPECT_TRUE(signedOut.read(onboardedProvider));
}

TEST(OnboardedTest, MemoryTextListsAreasAsGiven) {
  // The text follows the order of the list it gets, so putting the areas in order is the caller's
  // job.
  EXPECT_EQ(helpMemoryText({QStringLiteral("Family"), QStringLiteral("Travel")}),
            QStringLiteral("Wants help most with: Family, Travel."));
  EXPECT_EQ(helpAreas().indexOf(QStringLiteral("Family")) < helpAreas().indexOf(QStringLiteral("Travel")), true);
}

}  // namespace
}  // namespace vemba
