#pragma once

#include "core/design/app_palette.h"
#include "core/widgets/palette_text.h"

namespace vemba {

// A line of the thread's bars and tabs in the palette's colour `color`, at most `lines` lines (0: any).
inline PaletteText* threadText(const QString& value, qreal size, int weight, QColor AppPalette::*color, int lines,
                               QWidget* parent, qreal spacing = 0) {
  return new PaletteText(value, PaletteText::Style{dmSans(size, weight, spacing), role(color), 0, lines}, parent);
}

}  // namespace vemba
