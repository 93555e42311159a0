#pragma once

#include <QColor>

#include <functional>

#include "core/design/app_palette.h"
#include "core/widgets/color_fade.h"
#include "core/widgets/widget_paint.h"

namespace vemba {

// A colour chosen from the palette at paint time, so a widget follows a theme change by repainting.
using ColorRole = std::function<QColor(const AppPalette&)>;

// The palette field, faded by `factor` (ColorFade.fade).
inline ColorRole role(QColor AppPalette::*field, qreal factor = 1.0) {
  return [field, factor](const AppPalette& p) { return factor == 1.0 ? p.*field : ColorFade::fade(p.*field, factor); };
}

// The palette field with its alpha set to `alpha`, whatever the field's own alpha.
inline ColorRole roleWithAlpha(QColor AppPalette::*field, qreal alpha) {
  return [field, alpha](const AppPalette& p) {
    QColor c = p.*field;
    c.setAlphaF(alpha);
    return c;
  };
}

inline ColorRole fixedColor(QColor color) {
  return [color](const AppPalette&) { return color; };
}

}  // namespace vemba
