#pragma once

#include "core/widgets/palette_text.h"
#include "core/widgets/widget_paint.h"

namespace vemba {

// The tagline, in small spaced capitals.
class BrandLabel : public PaletteText {
  Q_OBJECT
public:
  explicit BrandLabel(ColorRole color, QWidget* parent = nullptr)
      : PaletteText(QStringLiteral("Your AI. On your side.").toUpper(), Style{dmSans(10, 500, 2.4), std::move(color)},
                    parent) {}
};

}  // namespace vemba
