/*
 * Checks the colour and shadow values of the light and dark palettes, how lerp() blends one into
 * the other, and how a palette is chosen for a theme. Blends are compared channel by channel with
 * sums worked out by hand, and shadow lists entry by entry. The last test covers the text styles
 * built on the same theme.
 */
#include <gtest/gtest.h>

#include "core/design/app_palette.h"
#include "core/design/app_theme.h"

namespace vemba {
namespace {

TEST(AppPaletteTest, BlendAtHalfMixesEachChannel) {
  const AppPalette mid = AppPalette::light().lerp(AppPalette::dark(), 0.5);
  // Both palettes have the same cream, so blending must give it back exactly, without rounding
  // drift.
  EXPECT_EQ(mid.cream.rgba(), 0xFFFCF8F5u);
  // F8F3E6 and 100D0A meet at 84807 8.
  EXPECT_EQ(mid.background.rgba(), qRgba((0xF8 + 0x10) / 2, (0xF3 + 0x0D) / 2, (0xE6 + 0x0A) / 2, 0xFF));
  // Alpha blends too: glass D1 and 9E.
  EXPECT_EQ(qAlpha(mid.glass.rgba()), (0xD1 + 0x9E + 1) / 2);
}

TEST(AppPaletteTest, BlendEndsAreThePalettesAndAnotherKindLeavesItUnchanged) {
  EXPECT_EQ(AppPalette::light().lerp(AppPalette::dark(), 0), AppPalette::light());
  EXPECT_EQ(AppPalette::light().lerp(AppPalette::dark(), 1), AppPalette::dark());
  // A null other palette returns this one, even halfway.
  EXPECT_EQ(AppPalette::dark().lerp(nullptr, 0.5), AppPalette::dark());
}

TEST(AppPaletteTest, ShadowListsOfDifferentLengthsFadeTheExtraEntry) {
  // Light cardShadow has two entries, dark one.
  const ShadowList half = AppPalette::light().lerp(AppPalette::dark(), 0.5).cardShadow;
  // An assertion that stops the test, because the lines below index the second entry.
  ASSERT_EQ(half.size(), 2);
  EXPECT_EQ(half[1].offset, QPointF(0, 1));
  EXPECT_EQ(qAlpha(half[1].color.rgba()), 5);  // 0x0A halfway to transparent
  EXPECT_EQ(half[0].offset, QPointF(0, 5.5));
  EXPECT_DOUBLE_EQ(half[0].blurRadius, 16);
  EXPECT_DOUBLE_EQ(half[0].spreadRadius, -12);

  // Now the shorter list is the start, so the entry missing from it has to be fully there at 1.
  const ShadowList back = AppPalette::dark().lerp(AppPalette::light(), 1).cardShadow;
  EXPECT_EQ(back, AppPalette::light().cardShadow);
  const ShadowList early = AppPalette::dark().lerp(AppPalette::light(), 0.1).cardShadow;
  ASSERT_EQ(early.size(), 2);
  EXPECT_EQ(early[1].color.alpha(), 1);  // fading in: 0x0A at a tenth
}

TEST(AppPaletteTest, OfThemeUsesTheExtensionElseTheBrightness) {
  EXPECT_EQ(AppPalette::of(AppTheme::dark()), AppPalette::dark());
  EXPECT_EQ(AppPalette::of(AppTheme::light()), AppPalette::light());
  // No palette is set on this theme, so only its brightness can decide.
  AppTheme bare;
  bare.brightness = Brightness::dark;
  EXPECT_EQ(AppPalette::of(bare), AppPalette::dark());
  bare.brightness = Brightness::light;
  EXPECT_EQ(AppPalette::of(bare), AppPalette::light());
  AppTheme custom = AppTheme::light();
  // A quarter blend equals neither constant palette, so a match shows that the theme's own palette
  // wins over its light brightness.
  custom.palette = AppPalette::light().lerp(AppPalette::dark(), 0.25);
  EXPECT_EQ(AppPalette::of(custom), *custom.palette);
}

TEST(AppPaletteTest, ConstantPalettesHoldTheirValues) {
  const AppPalette& l = AppPalette::light();
  const AppPalette& d = AppPalette::dark();
  // Values are written alpha first: colour 221E1A at alpha 0x1A.
  EXPECT_EQ(l.hairline.rgba(), 0x1A221E1Au);
  EXPECT_EQ(d.glass.rgba(), 0x9E13110Fu);
  // Colour, offset, blur radius, spread radius. fromRgba() keeps the alpha byte, which the QColor
  // constructor taking a QRgb ignores.
  EXPECT_EQ(l.floatingShadow, (ShadowList{{QColor::fromRgba(0x61181512), {0, 24}, 60, -30}}));
  EXPECT_EQ(d.floatingShadow, (ShadowList{{QColor::fromRgba(0xE6000000), {0, 18}, 45, -24}}));
  EXPECT_EQ(l.cream, d.cream);
}

TEST(AppThemeTest, DisplayStyleAndTextStyles) {
  const TextStyle display = displayStyle(QColor(Qt::red), 40);
  EXPECT_EQ(display.weight, 300);
  EXPECT_DOUBLE_EQ(display.letterSpacing, -0.5);
  // Line height is size times a ratio: 40 gives 50, so the ratio is 1.25.
  EXPECT_DOUBLE_EQ(display.lineHeight(), 50);

  const AppTheme& theme = AppTheme::dark();
  EXPECT_EQ(theme.text.headlineMedium.weight, 500);
  EXPECT_DOUBLE_EQ(theme.text.headlineMedium.letterSpacing, -0.6);
  EXPECT_DOUBLE_EQ(theme.text.headlineMedium.lineHeight(), 28 * 1.15);
  EXPECT_EQ(theme.text.bodyMedium.color, AppPalette::dark().ink);
  EXPECT_EQ(theme.button.size, 15);
  EXPECT_EQ(theme.button.weight, 500);
}

}  // namespace
}  // namespace vemba
