#pragma once

#include <QColor>

#include "core/design/box_shadow.h"

class QWidget;

namespace vemba {

struct AppTheme;

// The named colours and shadows of one theme. Every view colours itself through it.
struct AppPalette {
  QColor background;
  QColor ink;
  QColor card;
  QColor primary;
  QColor onPrimary;
  QColor secondary;
  QColor onSecondary;
  QColor sunken;
  QColor muted;
  QColor peach;
  QColor danger;
  QColor success;
  QColor hairline;
  QColor line;
  QColor glass;
  QColor focusRing;
  QColor bubble;
  QColor cream;
  QColor clay;
  QColor blue;
  QColor green;
  QColor lilac;
  QColor coral;
  QColor violet;
  QColor deepGreen;
  QColor orange;
  ShadowList cardShadow;
  ShadowList floatingShadow;
  ShadowList liftedShadow;

  bool operator==(const AppPalette&) const = default;

  // The two constant palettes; nothing else makes a palette except blending.
  static const AppPalette& light();
  static const AppPalette& dark();

  // The palette the widget is painted with now: the application's current theme, blended while a theme
  // change animates. Safe with nullptr and before any theme was applied (then the light palette).
  static const AppPalette& of(const QWidget* widget);
  // The theme's palette extension, or the constant palette of its brightness when it carries none.
  static const AppPalette& of(const AppTheme& theme);

  // Colour by colour (channels and alpha) and shadow list by shadow list at t. A missing other palette
  // (an extension of another kind) leaves this one unchanged.
  AppPalette lerp(const AppPalette* other, qreal t) const;
  AppPalette lerp(const AppPalette& other, qreal t) const { return lerp(&other, t); }

  bool isDark() const;
};

// The colour with its alpha set to the value (0..1).
QColor withAlpha(const QColor& color, qreal alpha);

}  // namespace vemba
