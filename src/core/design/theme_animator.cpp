#include "core/design/theme_animator.h"

#include <QApplication>

#include "core/design/theme_notifier.h"
#include "core/ui/animation_controller.h"

namespace vemba {

ThemeAnimator& ThemeAnimator::instance() {
  static ThemeAnimator* animator = new ThemeAnimator();  // lives as long as the process
  return *animator;
}

ThemeAnimator::ThemeAnimator()
    : theme_(AppTheme::light()),
      palette_(AppPalette::light()),
      from_(AppPalette::light()),
      blend_(std::make_unique<AnimationController>(Duration(durationMs))) {
  blend_->setCurve(&Curves::linear);
  connect(blend_.get(), &AnimationController::valueChanged, this, [this](qreal t) {
    // The standard controls take the new colours once, at the end (the Qt palette, and a new polish of the
    // controls whose colours the style sheet gives); the frames between repaint only the views that paint the
    // palette.
    show(from_.lerp(AppPalette::of(theme_), t), t >= 1);
  });
}

ThemeAnimator::~ThemeAnimator() = default;

bool ThemeAnimator::isAnimating() const { return blend_->isAnimating(); }

void ThemeAnimator::apply(const AppTheme& theme, bool animate) {
  if (applied_ && theme == theme_) return;
  const bool first = !applied_;
  applied_ = true;
  from_ = palette_;
  theme_ = theme;
  blend_->stop();
  if (first || !animate || from_ == AppPalette::of(theme_)) {
    show(AppPalette::of(theme_), true);
    return;
  }
  blend_->setValue(0);
  blend_->forward();
}

void ThemeAnimator::show(const AppPalette& palette, bool styleControls) {
  palette_ = palette;
  applyThemeNow(theme_, palette_, styleControls);
  emit changed();
}

}  // namespace vemba
#include "moc_theme_animator.cpp"
