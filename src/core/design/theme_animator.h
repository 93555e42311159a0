#pragma once

#include <QObject>

#include <memory>

#include "core/design/app_palette.h"
#include "core/design/app_theme.h"
#include "core/design/theme_mode.h"

class QApplication;

namespace vemba {

class AnimationController;

// Holds the application's theme and applies it to every widget: the style sheet and Qt palette of the
// standard controls, the application font, and a repaint of all custom-painted views. A change of theme
// blends the palette colour by colour over 200 ms (linear); `palette()` is the blended palette meanwhile.
// The frames of a blend repaint only the views that paint the palette; the standard controls take the new
// theme's style sheet at the last frame.
class ThemeAnimator : public QObject {
  Q_OBJECT

public:
  static ThemeAnimator& instance();
  ~ThemeAnimator() override;

  // Makes the theme current. The first theme (or animate = false) applies at once.
  void apply(const AppTheme& theme, bool animate = true);
  // The theme a mode shows (system: the platform's brightness), as the root view applies it on every
  // change of themeModeProvider.
  void applyMode(ThemeMode mode, bool animate = true) { apply(themeFor(mode), animate); }

  const AppTheme& theme() const { return theme_; }
  const AppPalette& palette() const { return palette_; }
  bool isAnimating() const;

  static constexpr int durationMs = 200;

signals:
  // After every applied step (also each frame of a blend).
  void changed();

private:
  ThemeAnimator();
  void show(const AppPalette& palette, bool styleControls);

  AppTheme theme_;
  AppPalette palette_;
  AppPalette from_;
  bool applied_ = false;
  std::unique_ptr<AnimationController> blend_;
};

}  // namespace vemba
