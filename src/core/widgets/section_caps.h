/*
 * Presets PaletteText for captions: the text is upper-cased at construction, and the letter
 * spacing is a share of the font size, so the default 0.12 gives 1.32 at 11.
 */
#pragma once

#include "core/design/app_palette.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/widget_paint.h"

namespace vemba {

// A small upper-case caption above a group.
class SectionCaps : public PaletteText {
  Q_OBJECT
public:
  SectionCaps(const QString& text, QMargins padding = {}, qreal letterSpacingFactor = 0.12, QWidget* parent = nullptr)
      : PaletteText(text.toUpper(), Style{dmSans(11, 500, letterSpacingFactor * 11), role(&AppPalette::muted)},
                    parent) {
    setContentsMargins(padding);
    setHeading();
  }
};

}  // namespace vemba
