#pragma once

#include "core/widgets/palette_text.h"

namespace vemba {

// A small muted note that wraps.
class QuietNote : public PaletteText {
  Q_OBJECT
public:
  explicit QuietNote(const QString& text, Qt::Alignment alignment = Qt::AlignLeft, QWidget* parent = nullptr)
      : PaletteText(text, Style{shim::font(14), role(&shim::Palette::muted), 1.5, 0, alignment}, parent) {}
};

}  // namespace vemba
