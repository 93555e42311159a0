#pragma once

#include <QByteArray>
#include <QPalette>
#include <QRect>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

#include "core/design/app_palette.h"
#include "core/design/text_style.h"

class QWidget;

namespace vemba {

enum class Brightness { light, dark };

// The text styles of a theme, in DM Sans; body, title, label and display colours are the palette's ink.
struct AppTextTheme {
  TextStyle displayLarge;
  TextStyle displayMedium;
  TextStyle displaySmall;
  TextStyle headlineLarge;
  TextStyle headlineMedium;
  TextStyle headlineSmall;
  TextStyle titleLarge;
  TextStyle titleMedium;
  TextStyle titleSmall;
  TextStyle bodyLarge;
  TextStyle bodyMedium;
  TextStyle bodySmall;
  TextStyle labelLarge;
  TextStyle labelMedium;
  TextStyle labelSmall;

  bool operator==(const AppTextTheme&) const = default;
};

// A complete theme: brightness, the palette extension (absent only in themes not built here), the text
// styles and the component rules, which reach the standard Qt controls through `styleSheet`.
struct AppTheme {
  Brightness brightness = Brightness::light;
  std::optional<AppPalette> palette;
  AppTextTheme text;
  // Buttons: label large at 15, weight 500.
  TextStyle button;
  // App bar titles: title medium at 15, weight 500.
  TextStyle appBarTitle;
  // Dialog titles: ink, 18, weight 500.
  TextStyle dialogTitle;

  bool operator==(const AppTheme&) const = default;

  static const AppTheme& light();
  static const AppTheme& dark();
  static AppTheme build(const AppPalette& palette, Brightness brightness);

  // The theme the widget is painted with now (the one last applied; its palette may be mid-blend).
  static const AppTheme& of(const QWidget* widget);

  bool isDark() const { return brightness == Brightness::dark; }
};

// The brightness the "system" theme mode resolves to: the platform's colour scheme, light when it does not
// say one.
Brightness platformBrightness();

// Records what AppTheme::of and AppPalette::of answer; ThemeAnimator calls it on every applied step.
void setDisplayedTheme(const AppTheme& theme, const AppPalette& palette);

// Schedules a repaint of every widget that reads the theme's colours (AppPalette::of / AppTheme::of with
// itself): the widgets a blend frame changes. Standard controls styled by the style sheet are not among them.
void repaintPaletteUsers();
// Whether the widget has read the theme's colours.
bool paintsPalette(const QWidget* widget);
// Where a blend frame repaints the widget: all of it, or the one part it paints the palette in. Empty when
// it does not paint the palette.
QRect paletteArea(const QWidget* widget);
// The displayed palette, as AppPalette::of, for a widget that paints it only inside `area` (its own
// coordinates), e.g. a check box's indicator: a blend frame repaints only that part. An empty area is the
// whole widget.
const AppPalette& paletteForArea(const QWidget* widget, const QRect& area);

// The style sheet that styles every standard control from the palette: text fields, buttons (filled by
// default; property variant = "outlined" or "text"), check boxes and switches, scroll bars, menus, tabs,
// tool tips, lists, progress bars and combo boxes.
QString themeStyleSheet(const AppPalette& palette, const AppTheme& theme);
// The Qt palette of the same colours, for controls that paint from QPalette; text fields take their text,
// selection and placeholder colours from it.
QPalette themeQtPalette(const AppPalette& palette);
// The Qt palettes of the classes that take other colours from it (QApplication::setPalette with a class).
std::vector<std::pair<const char*, QPalette>> themeClassPalettes(const AppPalette& palette);

// The style sheet of both standard themes (AppPalette::light and dark): the light one's rules, and those
// that differ again for widgets with the property darkTheme = true. Switching between the two then leaves
// the sheet alone and restyles only the widgets those rules are for (themeRestyles).
QString switchableStyleSheet(const AppTheme& theme);
// A widget the dark rules of the switchable sheet are for: a type and the attribute conditions of a rule.
struct ThemeRestyleTarget {
  QByteArray type;
  std::vector<std::pair<QByteArray, QString>> conditions;
  bool matches(const QWidget* widget) const;
  bool operator==(const ThemeRestyleTarget&) const = default;
};
bool themeRestyles(const QWidget* widget);

// Constants of the shared component rules.
namespace ThemeMetrics {
inline constexpr qreal cardRadius = 28;
inline constexpr qreal sheetRadius = 28;
inline constexpr qreal dialogRadius = 28;
inline constexpr qreal fieldRadius = 28;
inline constexpr qreal buttonHeight = 48;
inline constexpr qreal buttonPadding = 22;
inline constexpr qreal buttonRadius = 24;
inline constexpr qreal listTileRadius = 16;
inline constexpr qreal drawerWidth = 320;
}  // namespace ThemeMetrics

}  // namespace vemba
