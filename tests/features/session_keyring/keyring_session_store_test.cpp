// The session store against a real Secret Service (a private bus with gnome-keyring).

#include <gtest/gtest.h>

#include "core/utils/debug_log.h"
#include "features/auth/data/session_store.h"
#include "support/require_peer.h"
#include "support/run_task.h"
#include "support/secret_service.h"

namespace vemba {
namespace {

TEST(KeyringSessionStore, KeepsTheSessionAcrossStoresAndClearsIt) {
  std::unique_ptr<SecretService> secrets = SecretService::start();
  REQUIRE_PEER(secrets, SecretService::error());
  DebugLogCapture log;
  const StoredSession session{QStringLiteral("uid-1"), QStringLiteral("refresh-secret-xyz")};
  {
    // This store lives in the inner block only, so what the next store loads must have come from
    // the keyring and not from memory.
    KeyringSessionStore store(QStringLiteral("vemba-test"));
    EXPECT_EQ(runTask(store.load()), std::nullopt);
    runTask(store.save(session));
    EXPECT_TRUE(store.usingKeyring());
  }
  KeyringSessionStore restarted(QStringLiteral("vemba-test"));  // a new start of the app
  EXPECT_EQ(runTask(restarted.load()), session);
  runTask(restarted.clear());
  // Read through a third store, to show that clear() removed the entry from the keyring itself.
  EXPECT_EQ(runTask(KeyringSessionStore(QStringLiteral("vemba-test")).load()), std::nullopt);
  // Checked before the log is expected to be empty, so that if lines do appear the failure also
  // tells whether one held the refresh token.
  for (const QString& line : log.lines()) EXPECT_FALSE(line.contains(session.refreshToken));
  EXPECT_TRUE(log.lines().isEmpty());
}

}  // namespace
}  // namespace vemba
