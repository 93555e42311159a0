#pragma once

#include <QObject>

#include <functional>

namespace vemba {

struct AppPalette;
struct AppTheme;

// Tells views that the displayed theme changed (also on every frame of a blend between two themes).
class ThemeNotifier : public QObject {
  Q_OBJECT

public:
  static ThemeNotifier& instance();

signals:
  void changed();
};

// Makes the theme and palette the displayed ones at once: the app style, font, Qt palette and style sheet
// of the standard controls, a repaint of every widget, then ThemeNotifier::changed. Without
// `styleControls` (a frame of a blend) the font, Qt palette and style sheet stay as they are, nothing is
// re-polished, and only the widgets that read the theme's colours repaint. Returns the milliseconds the
// style sheet took, or -1 when it was not set (unchanged, or not asked for).
qint64 applyThemeNow(const AppTheme& theme, const AppPalette& palette, bool styleControls = true);

// Runs `onChange` after every theme change while `receiver` is alive.
void onThemeChange(QObject* receiver, std::function<void()> onChange);

}  // namespace vemba
