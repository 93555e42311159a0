#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>

#include "core/design/theme_animator.h"
#include "core/design/theme_notifier.h"
#include "support/fake_clock.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;

TEST(ThemeAnimatorTest, ThemeChangeBlendsThePaletteLinearlyOver200ms) {
  FakeClock clock;
  ThemeAnimator& animator = ThemeAnimator::instance();
  animator.apply(AppTheme::light(), false);
  QWidget field;
  EXPECT_EQ(AppPalette::of(&field), AppPalette::light());

  QSignalSpy notified(&ThemeNotifier::instance(), &ThemeNotifier::changed);
  animator.apply(AppTheme::dark());
  EXPECT_TRUE(animator.isAnimating());
  EXPECT_EQ(AppTheme::of(&field).brightness, Brightness::dark);
  clock.advance(96ms);  // the sixth 16 ms frame
  EXPECT_EQ(AppPalette::of(&field), AppPalette::light().lerp(AppPalette::dark(), 0.48));
  clock.advance(4ms);
  clock.advance(100ms);
  EXPECT_EQ(AppPalette::of(&field), AppPalette::dark());
  EXPECT_FALSE(animator.isAnimating());
  EXPECT_GE(notified.count(), 10);  // a repaint per frame

  // The standard controls follow: the application palette and style sheet are the theme's.
  EXPECT_EQ(QApplication::palette().color(QPalette::Base), AppPalette::dark().card);
  EXPECT_TRUE(qApp->styleSheet().contains(AppPalette::dark().card.name(QColor::HexArgb)));

  // Applying the same theme again does nothing; a change mid-blend starts from where it is.
  notified.clear();
  animator.apply(AppTheme::dark());
  EXPECT_EQ(notified.count(), 0);
  animator.apply(AppTheme::light());
  clock.advance(50ms);
  animator.apply(AppTheme::dark());
  const AppPalette turned = AppPalette::of(&field);
  EXPECT_NE(turned, AppPalette::dark());
  clock.advance(200ms);
  EXPECT_EQ(AppPalette::of(&field), AppPalette::dark());
  animator.apply(AppTheme::light(), false);
}

}  // namespace
}  // namespace vemba
