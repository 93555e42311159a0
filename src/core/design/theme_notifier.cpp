#include "core/design/theme_notifier.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <tuple>
#include <vector>

#include "core/design/app_theme.h"
#include "core/design/theme_style.h"
#include "core/platform/desktop_color_scheme.h"
#include "core/ui/accessibility.h"
#include "core/ui/focus_ring.h"
#include "core/ui/tab_order.h"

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

// Marks every widget for a repaint, each window's top to bottom. The repaint manager unites the parts of the
// widgets marked in the order they were first marked (a palette change marks its widget too): a part that
// comes below the last is appended, one in any other order merged, which grows with the square of their
// number. A parent comes before the children that start where it does.
void updateTopToBottom() {
  struct Mark {
    QWidget* window;
    int y;
    int depth;
    int x;
    QWidget* widget;
  };
  std::vector<Mark> marks;
  const QWidgetList widgets = QApplication::allWidgets();
  marks.reserve(size_t(widgets.size()));
  for (QWidget* widget : widgets) {
    if (!widget->isVisible()) continue;
    QWidget* window = widget->window();
    int depth = 0;
    QPoint at;
    for (const QWidget* w = widget; w != window; w = w->parentWidget(), ++depth) at += w->pos();
    marks.push_back({window, widget == window ? INT_MAX : at.y(), depth, at.x(), widget});
  }
  std::sort(marks.begin(), marks.end(), [](const Mark& a, const Mark& b) {
    return std::tie(a.window, a.y, a.depth, a.x) < std::tie(b.window, b.y, b.depth, b.x);
  });
  for (const Mark& mark : marks) mark.widget->update();
}

}  // namespace

Brightness platformBrightness() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
  return readPlatformBrightness();
#else
  // GNOME and KDE tell their dark preference through the desktop portal; the palette is the fallback.
  switch (DesktopColorScheme::instance().preference()) {
    case DesktopColorScheme::Preference::dark: return Brightness::dark;
    case DesktopColorScheme::Preference::light: return Brightness::light;
    case DesktopColorScheme::Preference::none: break;
  }
  if (!gPlatformBrightnessRead) {
    gPlatformBrightness = readPlatformBrightness();
    gPlatformBrightnessRead = true;
  }
  return gPlatformBrightness;
#endif
}

qint64 applyThemeNow(const AppTheme& theme, const AppPalette& palette, bool styleControls) {
  platformBrightness();
  setDisplayedTheme(theme, palette);
  qint64 sheetMs = -1;
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
    installThemeStyle(*app);
    FocusRing::install(*app);
    TabOrder::install(*app);
    installAccessibility();
    if (styleControls) {
      // Setting an unchanged style sheet still re-polishes every widget: only a changed one is set.
      QElapsedTimer took;
      took.start();
      setControlPalette(palette);
      updateTopToBottom();
      const QFont font = theme.text.bodyMedium.font();
      if (!(app->font() == font)) app->setFont(font);
      // Between the two standard themes the sheet stays: only the controls its dark rules are for restyle.
      const bool dark = palette == AppPalette::dark();
      const bool standard = dark || palette == AppPalette::light();
      const QString sheet = standard ? switchableStyleSheet(theme) : themeStyleSheet(palette, theme);
      const QPalette qtPalette = themeQtPalette(palette);
      if (!(app->palette() == qtPalette)) {
        app->setPalette(qtPalette);  // which drops the class palettes
        for (const auto& [name, classPalette] : themeClassPalettes(palette)) app->setPalette(classPalette, name);
        // Under a style sheet a widget takes a new application palette only when it is polished again.
        if (app->styleSheet() == sheet) {
          QEvent changed(QEvent::ApplicationPaletteChange);
          for (QWidget* widget : QApplication::allWidgets())
            if (!widget->isWindow()) QCoreApplication::sendEvent(widget, &changed);
        }
      }
      if (app->styleSheet() != sheet) {
        setDarkControls(standard && dark, false);  // the new sheet polishes every widget
        app->setStyleSheet(sheet);
        sheetMs = took.elapsed();
      } else {
        setDarkControls(standard && dark);
      }
    } else {
      // A blend frame: the style sheet and Qt palette stay, so only what paints the theme's colours changes.
      repaintPaletteUsers();
    }
  }
  emit ThemeNotifier::instance().changed();
  return sheetMs;
}

void onThemeChange(QObject* receiver, std::function<void()> onChange) {
  QObject::connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, receiver,
                   [onChange = std::move(onChange)] { onChange(); });
}

}  // namespace vemba
#include "moc_theme_notifier.cpp"
