/*
 * Checks a preference store that keeps typed values in an INI file. The main pattern is to write
 * through one store object and read through another opened later on the same path, so that the
 * compared values come from the file and not from memory. The fixture gives each test its own
 * temporary folder, and runTask carries a store's task through and rethrows its error. Refused
 * writes and opens are expected as PreferenceStoreError, with the earlier values still readable.
 */
#include "plugins/ini_preference_store.h"

#include <QFile>
#include <QTemporaryDir>
#include "support/run_task.h"

#include <unistd.h>

#include <gtest/gtest.h>

namespace vemba {
namespace {

struct IniStore : ::testing::Test {
  QTemporaryDir dir;
  // Built from dir, so it must stay declared after it: members are initialised in declaration
  // order. The folders config/vemba do not exist when a test begins.
  QString path = dir.filePath(QStringLiteral("config/vemba/preferences.ini"));

  std::shared_ptr<IniPreferenceStore> open() { return IniPreferenceStore::open(path); }
};

}  // namespace

TEST_F(IniStore, EveryKindOfValueSurvivesReopeningTheFile) {
  // Slash, backslash, equals sign, semicolon, percent sign, brackets and hash can all mean
  // something in an INI file or its key paths, so the key has to be escaped on writing and
  // restored exactly.
  const QString oddKey = QStringLiteral("vemba.wa.chats./a b\\c=d;e%f[g]#ü");
  {
    // This store is released at the end of the block, before the second one opens the file.
    auto store = open();
    runTask(store->setString(QStringLiteral("vemba.themeMode"), QStringLiteral("dark")));
    runTask(store->setString(QStringLiteral("vemba.text"), QStringLiteral("a, \"b\"; c\n@String(x) ü ✓")));
    runTask(store->setString(QStringLiteral("vemba.empty"), QString()));
    // The comma inside the first item must not split it, and the empty middle item must keep its
    // place: three items go in and three come back, not four or two.
    runTask(
        store->setStringList(QStringLiteral("vemba.list"), {QStringLiteral("a,b"), QString(), QStringLiteral("c")}));
    runTask(store->setStringList(QStringLiteral("vemba.one"), {QStringLiteral("only")}));
    runTask(store->setStringList(QStringLiteral("vemba.none"), {}));
    runTask(store->setBool(QStringLiteral("vemba.on"), true));
    runTask(store->setBool(QStringLiteral("vemba.off"), false));
    runTask(store->setString(QStringLiteral("vemba.look"), QStringLiteral("true")));
    runTask(store->setString(oddKey, QStringLiteral("odd")));
  }
  auto store = open();
  EXPECT_EQ(store->getString(QStringLiteral("vemba.themeMode")), QStringLiteral("dark"));
  EXPECT_EQ(store->getString(QStringLiteral("vemba.text")), QStringLiteral("a, \"b\"; c\n@String(x) ü ✓"));
  // The getter returns an optional, so this fails if the key was lost. Qt counts a null and an
  // empty string as equal, so either may come back.
  EXPECT_EQ(store->getString(QStringLiteral("vemba.empty")), QString());
  EXPECT_EQ(store->getStringList(QStringLiteral("vemba.list")),
            QStringList({QStringLiteral("a,b"), QString(), QStringLiteral("c")}));
  EXPECT_EQ(store->getStringList(QStringLiteral("vemba.one")), QStringList{QStringLiteral("only")});
  // An empty list is a stored value, distinct from the nullopt of a missing key or another kind.
  EXPECT_EQ(store->getStringList(QStringLiteral("vemba.none")), QStringList());
  EXPECT_EQ(store->getBool(QStringLiteral("vemba.on")), true);
  EXPECT_EQ(store->getBool(QStringLiteral("vemba.off")), false);
  EXPECT_EQ(store->getString(oddKey), QStringLiteral("odd"));
  // A value keeps its kind: a string that looks like a boolean is not one, nor a list.
  EXPECT_EQ(store->getBool(QStringLiteral("vemba.look")), std::nullopt);
  EXPECT_EQ(store->getStringList(QStringLiteral("vemba.one")).value().size(), 1);
  EXPECT_EQ(store->getString(QStringLiteral("vemba.one")), std::nullopt);
  // Ten writes under ten different keys: the empty string and the empty list count as well, and
  // the slash in oddKey has not made extra entries.
  EXPECT_EQ(store->keys().size(), 10);
  EXPECT_TRUE(store->keys().contains(oddKey));
}

TEST_F(IniStore, TheFileIsTheOwnersAlone) {
  // Holds the group and other bits only, so the comparisons below say nothing about the owner's
  // own rights.
  const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                                          QFileDevice::WriteOther | QFileDevice::ExeOther | QFileDevice::ExeGroup;
  auto store = open();
  runTask(store->setString(QStringLiteral("vemba.foryou.deck.u1"), QStringLiteral("{}")));
  EXPECT_EQ(QFile::permissions(path) & others, QFileDevice::Permissions());
  // A file an older build left readable to others is narrowed at the next write.
  QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ReadOther | QFileDevice::ReadGroup);
  // Writes a different key, so the narrowing cannot depend on touching the old entry; the last
  // check shows that entry outlived the rewrite.
  runTask(store->setString(QStringLiteral("vemba.themeMode"), QStringLiteral("dark")));
  EXPECT_EQ(QFile::permissions(path) & others, QFileDevice::Permissions());
  EXPECT_EQ(open()->getString(QStringLiteral("vemba.foryou.deck.u1")), QStringLiteral("{}"));
}

TEST_F(IniStore, RemovingKeysWithAPrefixRemovesExactlyThose) {
  {
    auto store = open();
    // "vemba.accessory" shares the letters of the prefix but not its final dot, so it must stay.
    for (const char* key : {"vemba.access.u1", "vemba.access.u2", "vemba.accessory", "vemba.onboarded.u1", "other"})
      runTask(store->setBool(QString::fromLatin1(key), true));
    for (const QString& key : store->keys())
      if (key.startsWith(QStringLiteral("vemba.access."))) runTask(store->remove(key));
    // The order counts in this comparison: "other" was written last but is listed first, as the
    // keys come sorted.
    EXPECT_EQ(store->keys(), QStringList({"other", "vemba.accessory", "vemba.onboarded.u1"}));
  }
  EXPECT_EQ(open()->keys(), QStringList({"other", "vemba.accessory", "vemba.onboarded.u1"}));
}

TEST_F(IniStore, TwoStoresOnOneFileKeepEachOthersWrites) {
  auto first = open();
  // Opened before the first write, so this store has not seen vemba.a at opening. Were it to save
  // just what it knew then, its own write would erase that key.
  auto second = open();
  runTask(first->setString(QStringLiteral("vemba.a"), QStringLiteral("1")));
  runTask(second->setString(QStringLiteral("vemba.b"), QStringLiteral("2")));
  auto third = open();
  EXPECT_EQ(third->getString(QStringLiteral("vemba.a")), QStringLiteral("1"));
  EXPECT_EQ(third->getString(QStringLiteral("vemba.b")), QStringLiteral("2"));
}

TEST_F(IniStore, AWriteThatCannotReachTheFileFailsAndChangesNothing) {
  // A regular file where the store's folder should be: nothing can be written under it (even as root).
  QFile blocker(dir.filePath(QStringLiteral("blocked")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // Opening succeeds here although the path is unusable; the error comes with the first write.
  auto store = IniPreferenceStore::open(dir.filePath(QStringLiteral("blocked/preferences.ini")));
  EXPECT_THROW(runTask(store->setString(QStringLiteral("vemba.a"), QStringLiteral("1"))), PreferenceStoreError);
  EXPECT_THROW(runTask(store->setBool(QStringLiteral("vemba.b"), true)), PreferenceStoreError);
  // The refused value must not linger in memory either, or the program would show a setting that
  // is gone after a restart.
  EXPECT_FALSE(store->containsKey(QStringLiteral("vemba.a")));
  EXPECT_TRUE(store->keys().isEmpty());
}

TEST_F(IniStore, AReadOnlyFileFailsTheWrite) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes read-only files";
  runTask(open()->setString(QStringLiteral("vemba.a"), QStringLiteral("1")));
  // The folder itself stays writable, so replacing the file by a rename would still be possible.
  // The store has to respect the mode of the file, not just that of the folder.
  ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner));
  auto store = open();
  EXPECT_THROW(runTask(store->setString(QStringLiteral("vemba.a"), QStringLiteral("2"))), PreferenceStoreError);
  // Checked in the store that failed and then in a freshly opened one: memory and file must both
  // still hold "1".
  EXPECT_EQ(store->getString(QStringLiteral("vemba.a")), QStringLiteral("1"));
  EXPECT_EQ(open()->getString(QStringLiteral("vemba.a")), QStringLiteral("1"));
}

TEST_F(IniStore, AFileInTheWayOfTheStoreFileFailsToOpen) {
  ASSERT_TRUE(QDir().mkpath(path));  // a folder where the file should be
  EXPECT_THROW(open(), PreferenceStoreError);
}

TEST_F(IniStore, AnEmptyKeyIsRefused) {
  auto store = open();
  EXPECT_THROW(runTask(store->setString(QString(), QStringLiteral("x"))), PreferenceStoreError);
}

TEST_F(IniStore, ThePluginOpensOneStoreAndReportsFailure) {
  PreferencesPlugin plugin(path);
  auto a = runTask(plugin.open());
  auto b = runTask(plugin.open());
  EXPECT_EQ(a, b);

  ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("folder.ini"))));
  // A separate plugin object is needed, as the one above has already opened its store.
  PreferencesPlugin broken(dir.filePath(QStringLiteral("folder.ini")));
  EXPECT_THROW(runTask(broken.open()), PreferenceStoreError);
}

}  // namespace vemba
