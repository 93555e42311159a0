#include <gtest/gtest.h>

#include <QHash>

#include "core/design/theme_mode.h"
#include "core/platform/preference_store.h"

namespace vemba {
namespace {

// Strings only; enough for the theme mode.
class MapStore : public PreferenceStore {
public:
  std::optional<QString> getString(const QString& key) const override {
    if (!strings.contains(key)) return std::nullopt;
    return strings.value(key);
  }
  std::optional<QStringList> getStringList(const QString&) const override { return std::nullopt; }
  std::optional<bool> getBool(const QString&) const override { return std::nullopt; }
  bool containsKey(const QString& key) const override { return strings.contains(key); }
  QStringList keys() const override { return strings.keys(); }
  QCoro::Task<> setString(QString key, QString value) override {
    strings.insert(key, value);
    co_return;
  }
  QCoro::Task<> setStringList(QString, QStringList) override { co_return; }
  QCoro::Task<> setBool(QString, bool) override { co_return; }
  QCoro::Task<> remove(QString key) override {
    strings.remove(key);
    co_return;
  }

  QHash<QString, QString> strings;
};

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
    MapStore store;
    if (c.stored) store.strings.insert(kThemeModeKey, *c.stored);
    EXPECT_EQ(readThemeMode(&store), c.expected) << c.stored.value_or(QStringLiteral("<absent>")).toStdString();
  }
  EXPECT_EQ(readThemeMode(nullptr), ThemeMode::system);
}

TEST(ThemeModeTest, ModesResolveToThemes) {
  EXPECT_EQ(themeModeName(ThemeMode::light), QStringLiteral("light"));
  EXPECT_EQ(&themeFor(ThemeMode::dark, Brightness::light), &AppTheme::dark());
  EXPECT_EQ(&themeFor(ThemeMode::light, Brightness::dark), &AppTheme::light());
  EXPECT_EQ(&themeFor(ThemeMode::system, Brightness::dark), &AppTheme::dark());
  EXPECT_EQ(&themeFor(ThemeMode::system, Brightness::light), &AppTheme::light());
  // Offscreen, the platform says no scheme: light.
  EXPECT_EQ(platformBrightness(), Brightness::light);
}

}  // namespace
}  // namespace vemba
