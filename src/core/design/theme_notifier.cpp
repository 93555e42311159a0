#include "core/design/theme_notifier.h"

#include <QApplication>
#include <QGuiApplication>
#include <QStyleHints>
#include <QWidget>

#include "core/design/app_theme.h"
#include "core/design/theme_style.h"

namespace vemba {

ThemeNotifier& ThemeNotifier::instance() {
  static ThemeNotifier* notifier = new ThemeNotifier();  // lives as long as the process
  return *notifier;
}

namespace {

// Before Qt 6.5 the platform tells its scheme only through the default palette it hands out, which is
// gone once the theme's palette is installed: read it once, before that.
Brightness readPlatformBrightness() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
  if (qGuiApp && QGuiApplication::styleHints()->colorScheme() == Qt::ColorScheme::Dark) return Brightness::dark;
  return Brightness::light;
#else
  if (!qGuiApp) return Brightness::light;
  const QPalette platform = QGuiApplication::palette();
  return platform.color(QPalette::Window).lightnessF() < platform.color(QPalette::WindowText).lightnessF()
             ? Brightness::dark
             : Brightness::light;
#endif
}

Brightness gPlatformBrightness = Brightness::light;
bool gPlatformBrightnessRead = false;

}  // namespace

Brightness platformBrightness() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
  return readPlatformBrightness();
#else
  if (!gPlatformBrightnessRead) {
    gPlatformBrightness = readPlatformBrightness();
    gPlatformBrightnessRead = true;
  }
  return gPlatformBrightness;
#endif
}

void applyThemeNow(const AppTheme& theme, const AppPalette& palette) {
  platformBrightness();
  setDisplayedTheme(theme, palette);
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
    installThemeStyle(*app);
    app->setFont(theme.text.bodyMedium.font());
    app->setPalette(themeQtPalette(palette));
    app->setStyleSheet(themeStyleSheet(palette, theme));
    for (QWidget* widget : QApplication::allWidgets()) widget->update();
  }
  emit ThemeNotifier::instance().changed();
}

void onThemeChange(QObject* receiver, std::function<void()> onChange) {
  QObject::connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, receiver,
                   [onChange = std::move(onChange)] { onChange(); });
}

}  // namespace vemba
