// The session store on a machine without a Secret Service: a program of its own, because the
// process keeps the first session bus it talks to.

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/utils/debug_log.h"
#include "features/auth/data/session_store.h"
#include "support/run_task.h"

namespace vemba {
namespace {

TEST(KeyringSessionStore, WithoutAKeyringTheSessionLastsForThisRunOnly) {
  QTemporaryDir dir;
  // A bus address where nothing listens: no keyring can answer.
  qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray("unix:path=") + dir.filePath(QStringLiteral("no-bus")).toUtf8());
  DebugLogCapture log;
  const StoredSession session{QStringLiteral("uid-1"), QStringLiteral("refresh-secret-xyz")};
  KeyringSessionStore store(QStringLiteral("vemba-test"));
  EXPECT_EQ(runTask(store.load()), std::nullopt);
  runTask(store.save(session));
  EXPECT_FALSE(store.usingKeyring());
  EXPECT_EQ(runTask(store.load()), session);
  ASSERT_EQ(log.lines().size(), 1) << log.lines().join(u'\n').toStdString();
  EXPECT_TRUE(log.lines()[0].startsWith(QStringLiteral("[auth] no keyring (")));
  EXPECT_TRUE(log.lines()[0].endsWith(QStringLiteral("): the session lasts for this run only")));
  EXPECT_FALSE(log.lines()[0].contains(session.refreshToken));
  // The next start finds nothing; clearing this run's session forgets it.
  EXPECT_EQ(runTask(KeyringSessionStore(QStringLiteral("vemba-test")).load()), std::nullopt);
  runTask(store.clear());
  EXPECT_EQ(runTask(store.load()), std::nullopt);
}

}  // namespace
}  // namespace vemba
