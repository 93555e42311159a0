#pragma once

#include <QString>

#include <optional>

#include "core/design/app_theme.h"

namespace vemba {

class PreferenceStore;

// Follow the platform, always light, always dark.
enum class ThemeMode { system, light, dark };

// The stored name: "system", "light" or "dark".
QString themeModeName(ThemeMode mode);
// The mode whose name equals the text exactly (case-sensitive); system for anything else or nothing.
ThemeMode themeModeFromName(const std::optional<QString>& name);

inline const QString kThemeModeKey = QStringLiteral("vemba.themeMode");

// The stored mode, or system without a store.
ThemeMode readThemeMode(const PreferenceStore* store);

// The brightness a mode shows with the platform's brightness.
Brightness effectiveBrightness(ThemeMode mode, Brightness platform = platformBrightness());
const AppTheme& themeFor(ThemeMode mode, Brightness platform = platformBrightness());

}  // namespace vemba
