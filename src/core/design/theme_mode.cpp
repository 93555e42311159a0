/*
 * Converts theme modes to and from their stored names and resolves a mode to a concrete theme. A
 * stored name becomes a mode, the mode and the platform's brightness become one brightness, and
 * that picks the light or dark theme. Missing or unknown input falls back to following the
 * platform.
 */
#include "core/design/theme_mode.h"

#include "core/platform/preference_store.h"

namespace vemba {

QString themeModeName(ThemeMode mode) {
  switch (mode) {
    case ThemeMode::system: return QStringLiteral("system");
    case ThemeMode::light: return QStringLiteral("light");
    case ThemeMode::dark: return QStringLiteral("dark");
  }
  return QStringLiteral("system");
}

ThemeMode themeModeFromName(const std::optional<QString>& name) {
  if (!name) return ThemeMode::system;
  // Compares against themeModeName, so reading and writing share one set of names.
  for (ThemeMode mode : {ThemeMode::system, ThemeMode::light, ThemeMode::dark})
    if (*name == themeModeName(mode)) return mode;
  return ThemeMode::system;
}

ThemeMode readThemeMode(const PreferenceStore* store) {
  if (!store) return ThemeMode::system;
  return themeModeFromName(store->getString(kThemeModeKey));
}

Brightness effectiveBrightness(ThemeMode mode, Brightness platform) {
  switch (mode) {
    case ThemeMode::light: return Brightness::light;
    case ThemeMode::dark: return Brightness::dark;
    case ThemeMode::system: return platform;
  }
  return platform;
}

const AppTheme& themeFor(ThemeMode mode, Brightness platform) {
  return effectiveBrightness(mode, platform) == Brightness::dark ? AppTheme::dark() : AppTheme::light();
}

}  // namespace vemba
