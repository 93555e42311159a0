/*
 * Drives an in-memory preference store through its tasks and checks that keys come back sorted,
 * that reading a bool as a string gives nullopt, and that a remove refused by setFailWrites throws
 * and leaves its key in place.
 */
#include "support/in_memory_preference_store.h"

#include <gtest/gtest.h>

#include "support/run_task.h"

namespace vemba {

TEST(InMemoryPreferenceStore, KeepsKindsAndFailsWritesWhenAsked) {
  InMemoryPreferenceStorePlatform platform;
  auto store = runTask(platform.open());
  runTask(store->setStringList(QStringLiteral("vemba.b"), {QStringLiteral("x")}));
  runTask(store->setBool(QStringLiteral("vemba.a"), true));
  EXPECT_EQ(store->keys(), QStringList({"vemba.a", "vemba.b"}));
  EXPECT_EQ(store->getBool(QStringLiteral("vemba.a")), true);
  EXPECT_EQ(store->getString(QStringLiteral("vemba.a")), std::nullopt);

  platform.store()->setFailWrites(true);
  EXPECT_THROW(runTask(store->remove(QStringLiteral("vemba.a"))), PreferenceStoreError);
  EXPECT_TRUE(store->containsKey(QStringLiteral("vemba.a")));
}

}  // namespace vemba
