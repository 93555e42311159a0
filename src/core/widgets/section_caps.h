#pragma once

#include "core/widgets/palette_text.h"

namespace vemba {

// A small upper-case caption above a group.
class SectionCaps : public PaletteText {
  Q_OBJECT
public:
  SectionCaps(const QString& text, QMargins padding = {}, qreal letterSpacingFactor = 0.12, QWidget* parent = nullptr)
      : PaletteText(text.toUpper(), Style{shim::font(11, 500, letterSpacingFactor * 11), role(&shim::Palette::muted)},
                    parent) {
    setContentsMargins(padding);
  }
};

}  // namespace vemba
