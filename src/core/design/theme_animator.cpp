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
    // Restyling every standard control costs time in proportion to the widgets on screen; when a frame of it
    // is too slow to keep up, the controls take the new colours at the end and only painted views blend.
    const bool styleControls = t <= 0 || t >= 1 || lastSheetMs_ <= kSheetBudgetMs;
    show(from_.lerp(AppPalette::of(theme_), t), styleControls);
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
  const qint64 took = applyThemeNow(theme_, palette_, styleControls);
  if (took >= 0) lastSheetMs_ = took;
  emit changed();
}

}  // namespace vemba
