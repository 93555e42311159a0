/*
 * Checks how a stored theme mode is read, resolved to a theme, and changed while the program runs.
 * The first tests call the plain functions with an in-memory store. The later ones go through a
 * Container, whose store provider may be overridden, and see whether a change reaches both the
 * mode and the store.
 */
#include <gtest/gtest.h>

#include <QHash>

#include "core/design/theme_mode.h"
#include "core/platform/preference_store.h"
#include "support/in_memory_preference_store.h"

namespace vemba {
namespace {

// Case and spaces count: "Dark" and " dark" both fall back to system, as does a key that is
// absent.
TEST(ThemeModeTest, StoredTextReadsExactlyElseSystem) {
  struct Case {
    std::optional<QString> stored;
    ThemeMode expected;
  };
  const Case cases[] = {
      {QStringLiteral("dark"), ThemeMode::dark},     {QStringLiteral("light"), ThemeMode::light},
      {QStringLiteral("system"), ThemeMode::system}, {QStringLiteral("Dark"), ThemeMode::system},
      {QStringLiteral("sepia"), ThemeMode::system},  {QString(), ThemeMode::system},
      {QStringLiteral(" dark"), ThemeMode::system},  {std::nullopt, ThemeMode::system},
  };
  for (const Case& c : cases) {
    QMap<QString, InMemoryPreferenceStore::Value> values;
    // An empty optional leaves the key out of the store, which is a different case from a stored
    // text.
    if (c.stored) values.insert(kThemeModeKey, *c.stored);
    InMemoryPreferenceStore store(values);
    EXPECT_EQ(readThemeMode(&store), c.expected) << c.stored.value_or(QStringLiteral("<absent>")).toStdString();
  }
  EXPECT_EQ(readThemeMode(nullptr), ThemeMode::system);
}

TEST(ThemeModeTest, ModesResolveToThemes) {
  EXPECT_EQ(themeModeName(ThemeMode::light), QStringLiteral("light"));
  // Compares addresses, so themeFor must return the shared theme objects and not copies. The
  // brightness passed here is the opposite one, to show that it matters only for the system mode.
  EXPECT_EQ(&themeFor(ThemeMode::dark, Brightness::light), &AppTheme::dark());
  EXPECT_EQ(&themeFor(ThemeMode::light, Brightness::dark), &AppTheme::light());
  EXPECT_EQ(&themeFor(ThemeMode::system, Brightness::dark), &AppTheme::dark());
  EXPECT_EQ(&themeFor(ThemeMode::system, Brightness::light), &AppTheme::light());
  // Offscreen, the platform says no scheme: light.
  EXPECT_EQ(platformBrightness(), Brightness::light);
}

}  // namespace
}  // namespace vemba

#include "core/design/theme_mode_controller.h"
#include "support/in_memory_preference_store.h"
#include "support/run_task.h"

namespace vemba {
namespace {

TEST(ThemeModeControllerTest, StartsFromTheStoreAndPersistsExactlyTheName) {
  // The test keeps its own pointer to the store, to read what the controller wrote.
  auto store = std::make_shared<InMemoryPreferenceStore>(
      QMap<QString, InMemoryPreferenceStore::Value>{{kThemeModeKey, QStringLiteral("dark")}});
  Container container{sharedPreferencesProvider.overrideWithValue(store)};
  EXPECT_EQ(container.read(themeModeProvider), ThemeMode::dark);

  runTask(container.read(themeModeProvider.notifier())->set(ThemeMode::light));
  EXPECT_EQ(container.read(themeModeProvider), ThemeMode::light);
  EXPECT_EQ(store->getString(kThemeModeKey), QStringLiteral("light"));
}

// With no override the store provider gives null, and setting a mode must still work.
TEST(ThemeModeControllerTest, WithoutAStoreTheModeChangesUnpersisted) {
  Container container;
  EXPECT_EQ(container.read(sharedPreferencesProvider), nullptr);
  EXPECT_EQ(container.read(themeModeProvider), ThemeMode::system);
  runTask(container.read(themeModeProvider.notifier())->set(ThemeMode::dark));
  EXPECT_EQ(container.read(themeModeProvider), ThemeMode::dark);
}

// The error reaches the caller, yet the new mode remains. Nothing was stored, so reading this
// store again would give system.
TEST(ThemeModeControllerTest, AFailedWriteIsNotCaughtButTheModeStays) {
  auto store = std::make_shared<InMemoryPreferenceStore>();
  store->setFailWrites(true);
  Container container{sharedPreferencesProvider.overrideWithValue(store)};
  EXPECT_THROW(runTask(container.read(themeModeProvider.notifier())->set(ThemeMode::dark)), PreferenceStoreError);
  EXPECT_EQ(container.read(themeModeProvider), ThemeMode::dark);
  EXPECT_FALSE(store->containsKey(kThemeModeKey));
}

}  // namespace
}  // namespace vemba
