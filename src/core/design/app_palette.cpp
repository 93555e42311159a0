/*
 * Holds the light and dark colour sets, picks the one a theme asks for and blends two sets for a
 * transition. The built-in sets are made on first use and then shared by reference, while lerp()
 * returns a new palette by value. A new colour field needs a value in both makers and a line in
 * lerp(), or it falls back to its default there.
 */
#include "core/design/app_palette.h"

#include <algorithm>
#include <cmath>

#include "core/design/app_theme.h"

namespace vemba {

namespace {

// Keeps the top byte as alpha, which the plain QColor(QRgb) constructor would ignore: 0x1A221E1A
// becomes alpha 26 of 255, about 10%.
QColor argb(QRgb value) { return QColor::fromRgba(value); }

// Some entries share a base colour and differ only in alpha: hairline and line, card and glass,
// primary and focusRing. Change them together to keep them matched.
AppPalette makeLight() {
  return AppPalette{
      .background = argb(0xFFF8F3E6),
      .ink = argb(0xFF14110E),
      .card = argb(0xFFFFFCF3),
      .primary = argb(0xFF181512),
      .onPrimary = argb(0xFFFBF6EB),
      .secondary = argb(0xFFEAE4D7),
      .onSecondary = argb(0xFF181512),
      .sunken = argb(0xFFEEE9DE),
      .muted = argb(0xFF645C53),
      .peach = argb(0xFFF8D2B9),
      .danger = argb(0xFFD73337),
      .success = argb(0xFF5E8F5F),
      .hairline = argb(0x1A221E1A),
      .line = argb(0x24221E1A),
      .glass = argb(0xD1FFFCF3),
      .focusRing = argb(0x47181512),
      .bubble = argb(0xFF181512),
      .cream = argb(0xFFFCF8F5),
      .clay = argb(0xFFFFCAAA),
      .blue = argb(0xFFA5D2ED),
      .green = argb(0xFFADD8AD),
      .lilac = argb(0xFFD7C4EE),
      .coral = argb(0xFFF7907C),
      .violet = argb(0xFF7D62FF),
      .deepGreen = argb(0xFF3F7A43),
      .orange = argb(0xFFA9521A),
      .cardShadow = {{argb(0x42181512), {0, 10}, 30, -24}, {argb(0x0A181512), {0, 1}, 1, 0}},
      .floatingShadow = {{argb(0x61181512), {0, 24}, 60, -30}},
      .liftedShadow = {{argb(0x29181512), {0, 18}, 20, 0}},
  };
}

// cardShadow has one entry here against two in the light set, so lerp() has to blend lists of
// unequal length. Cream is the same in both sets.
AppPalette makeDark() {
  return AppPalette{
      .background = argb(0xFF100D0A),
      .ink = argb(0xFFF8F3E8),
      .card = argb(0xFF1B1814),
      .primary = argb(0xFFF8F3E8),
      .onPrimary = argb(0xFF14110E),
      .secondary = argb(0xFF25211D),
      .onSecondary = argb(0xFFF8F3E8),
      .sunken = argb(0xFF201C18),
      .muted = argb(0xFFA39E94),
      .peach = argb(0xFF876655),
      .danger = argb(0xFFE24947),
      .success = argb(0xFF8DBB8E),
      .hairline = argb(0x1AEEEBE4),
      .line = argb(0x24EEEBE4),
      .glass = argb(0x9E13110F),
      .focusRing = argb(0x59F8F3E8),
      .bubble = argb(0xFFF8F3E8),
      .cream = argb(0xFFFCF8F5),
      .clay = argb(0xFFC08A6A),
      .blue = argb(0xFF6799B7),
      .green = argb(0xFF7BA57C),
      .lilac = argb(0xFFA28EBB),
      .coral = argb(0xFFFBA290),
      .violet = argb(0xFF9C86FF),
      .deepGreen = argb(0xFF8DBB8E),
      .orange = argb(0xFFE59A62),
      .cardShadow = {{argb(0x66000000), {0, 1}, 2, 0}},
      .floatingShadow = {{argb(0xE6000000), {0, 18}, 45, -24}},
      .liftedShadow = {{argb(0x66000000), {0, 18}, 20, 0}},
  };
}

}  // namespace

const AppPalette& AppPalette::light() {
  static const AppPalette palette = makeLight();
  return palette;
}

const AppPalette& AppPalette::dark() {
  static const AppPalette palette = makeDark();
  return palette;
}

// A palette set on the theme wins over its brightness, even a light palette on a dark theme. The
// reference then lasts only as long as that palette does.
const AppPalette& AppPalette::of(const AppTheme& theme) {
  if (theme.palette) return *theme.palette;
  return theme.brightness == Brightness::dark ? dark() : light();
}

AppPalette AppPalette::lerp(const AppPalette* other, qreal t) const {
  // Without a target, or at the start, the result is an exact copy. Values outside the range do
  // not extrapolate: -0.1 gives this palette and 1.2 gives the other.
  if (!other || t <= 0) return *this;
  if (t >= 1) return *other;  // faded-out shadow entries are gone at the end
  const AppPalette& b = *other;
  auto c = [t](const QColor& x, const QColor& y) { return lerpColor(x, y, t); };
  return AppPalette{
      .background = c(background, b.background),
      .ink = c(ink, b.ink),
      .card = c(card, b.card),
      .primary = c(primary, b.primary),
      .onPrimary = c(onPrimary, b.onPrimary),
      .secondary = c(secondary, b.secondary),
      .onSecondary = c(onSecondary, b.onSecondary),
      .sunken = c(sunken, b.sunken),
      .muted = c(muted, b.muted),
      .peach = c(peach, b.peach),
      .danger = c(danger, b.danger),
      .success = c(success, b.success),
      .hairline = c(hairline, b.hairline),
      .line = c(line, b.line),
      .glass = c(glass, b.glass),
      .focusRing = c(focusRing, b.focusRing),
      .bubble = c(bubble, b.bubble),
      .cream = c(cream, b.cream),
      .clay = c(clay, b.clay),
      .blue = c(blue, b.blue),
      .green = c(green, b.green),
      .lilac = c(lilac, b.lilac),
      .coral = c(coral, b.coral),
      .violet = c(violet, b.violet),
      .deepGreen = c(deepGreen, b.deepGreen),
      .orange = c(orange, b.orange),
      .cardShadow = lerpShadows(cardShadow, b.cardShadow, t),
      .floatingShadow = lerpShadows(floatingShadow, b.floatingShadow, t),
      .liftedShadow = lerpShadows(liftedShadow, b.liftedShadow, t),
  };
}

// Judged from the background's HSL lightness, so it also works for custom and blended palettes.
// The light background gives (248 + 230) / 2 / 255, about 0.94, and the dark one (16 + 10) / 2 /
// 255, about 0.05.
bool AppPalette::isDark() const { return background.lightnessF() < 0.5; }

// Replaces the alpha instead of scaling it: a colour at 10% given 0.5 ends at 50%, not 5%.
// Out-of-range input is clamped, so 1.4 counts as 1.
QColor withAlpha(const QColor& color, qreal alpha) {
  QColor result = color;
  result.setAlphaF(std::clamp<float>(static_cast<float>(alpha), 0.0f, 1.0f));
  return result;
}

}  // namespace vemba
