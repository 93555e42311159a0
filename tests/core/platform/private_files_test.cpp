/*
 * Checks the permission bits that PrivateFiles leaves on real files in a temporary folder. One
 * test loosens an existing tree and has it tightened in two steps, folders first; the other
 * narrows the process's umask, creates a folder and a file, and puts the umask back before it
 * checks them.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "core/platform/private_files.h"

namespace vemba {
namespace {

unsigned modeOf(const QString& path) {
  struct stat info {};
  // lstat looks at a link itself, not its target. A failure gives 0, which matches none of the
  // modes expected here, so a missing file fails its check.
  if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

// The closing chmod sets the exact bits, since the mode at creation also depends on the umask.
void writeFile(const QString& path, unsigned mode) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("x");
  file.close();
  ::chmod(QFile::encodeName(path).constData(), mode);
}

TEST(PrivateFiles, AnEarlierInstallIsMadeTheUsersOnlyWithoutFollowingLinks) {
  QTemporaryDir tmp;
  const QString app = tmp.filePath(QStringLiteral("app"));
  const QString outside = tmp.filePath(QStringLiteral("outside.txt"));
  ASSERT_TRUE(QDir().mkpath(app + QStringLiteral("/cache")));
  ::chmod(QFile::encodeName(app).constData(), 0755);
  ::chmod(QFile::encodeName(app + QStringLiteral("/cache")).constData(), 0755);
  writeFile(app + QStringLiteral("/preferences.ini"), 0644);
  writeFile(app + QStringLiteral("/cache/.hidden"), 0664);
  writeFile(outside, 0644);
  ASSERT_TRUE(QFile::link(outside, app + QStringLiteral("/link")));

  // Start-up closes the folders first: from then on nobody else reaches what is inside.
  PrivateFiles::restrictFolders({app, QString()});
  EXPECT_EQ(modeOf(app), 0700u);
  // The empty path in the list must not keep app from being handled.
  PrivateFiles::restrictExisting({app, QString()});
  EXPECT_EQ(modeOf(app), 0700u);
  EXPECT_EQ(modeOf(app + QStringLiteral("/cache")), 0700u);
  EXPECT_EQ(modeOf(app + QStringLiteral("/preferences.ini")), 0600u);
  EXPECT_EQ(modeOf(app + QStringLiteral("/cache/.hidden")), 0600u);
  EXPECT_EQ(modeOf(outside), 0644u);  // reached only through a link
}

TEST(PrivateFiles, WhatIsMadeAfterwardsIsTheUsersOnly) {
  QTemporaryDir tmp;
  const unsigned before = PrivateFiles::restrictNewFiles();
  const QString folder = tmp.filePath(QStringLiteral("data/vemba"));
  const bool made = QDir().mkpath(folder);
  QSaveFile file(folder + QStringLiteral("/remote-config.json"));
  const bool opened = file.open(QIODevice::WriteOnly);
  file.write("{}");
  const bool committed = file.commit();
  ::umask(before);
  // Checked only after the umask is back: an ASSERT that returned earlier would leave the narrow
  // one to later tests.
  ASSERT_TRUE(made && opened && committed);
  EXPECT_EQ(modeOf(folder), 0700u);
  EXPECT_EQ(modeOf(tmp.filePath(QStringLiteral("data"))), 0700u);
  EXPECT_EQ(modeOf(folder + QStringLiteral("/remote-config.json")), 0600u);
}

}  // namespace
}  // namespace vemba
