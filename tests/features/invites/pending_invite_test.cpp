/*
 * Checks which addresses yield an invite code and how a pending code and a refused code live side
 * by side in one preference store. The link table and the validity check are plain calls, while
 * writes to the store are tasks that run to their end before the plain reads look at the result.
 */
#include <gtest/gtest.h>

#include "features/invites/data/pending_invite.h"
#include "support/in_memory_preference_store.h"
#include "support/run_task.h"

namespace vemba {
namespace {

// Both ends of the length range are held: codes of 4 and 16 characters pass, those of 3 and 17 do
// not.
TEST(PendingInviteTest, CodeFromLinkTakesOnlyJoinLinksWithAValidCode) {
  struct Case {
    const char* uri;
    std::optional<QString> code;
  } cases[] = {
      {"vemba://join/abcd", QStringLiteral("abcd")},
      {"vemba://join/A1_-b2C3d4E5f6G7", QStringLiteral("A1_-b2C3d4E5f6G7")},
      {"vemba://join/abc", std::nullopt},
      {"vemba://join/abcdefghijklmnopq", std::nullopt},
      {"vemba://Join/abcd", std::nullopt},
      {"vemba://join/ab.cd", std::nullopt},
      {"vemba://join/abcd/more", std::nullopt},
      {"vemba://join", std::nullopt},
      {"vemba:///join/abcd", QStringLiteral("abcd")},
      {"https://join/abcd", std::nullopt},
      {"/join/abcd", std::nullopt},
      {"vemba://join/abcd?x=1", QStringLiteral("abcd")},
      {"vemba://join/abcd%0A", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(PendingInvite::codeFromLink(QString::fromUtf8(c.uri)), c.code) << c.uri;
  // The whole text has to be the code. A pattern ending in $ would let this one through, since $
  // also matches before a final newline.
  EXPECT_FALSE(PendingInvite::valid(QStringLiteral("ABCD\n")));
  EXPECT_FALSE(PendingInvite::valid(QStringLiteral("\nABCD")));
  EXPECT_TRUE(PendingInvite::valid(QStringLiteral("ABCD")));
}

TEST(PendingInviteTest, SavingForgetsARefusalAndNoStoreDoesNothing) {
  auto store = std::make_shared<InMemoryPreferenceStore>();
  runTask(PendingInvite::markRefused(store, QStringLiteral("old1")));
  EXPECT_EQ(PendingInvite::refused(store), QStringLiteral("old1"));
  runTask(PendingInvite::save(store, QStringLiteral("new1")));
  EXPECT_EQ(PendingInvite::pending(store), QStringLiteral("new1"));
  EXPECT_EQ(PendingInvite::refused(store), std::nullopt);

  runTask(PendingInvite::save(nullptr, QStringLiteral("new1")));
  EXPECT_EQ(PendingInvite::pending(nullptr), std::nullopt);
}

}  // namespace
}  // namespace vemba
