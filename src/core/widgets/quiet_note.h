/*
 * Fixes the style handed to PaletteText, so callers choose only text, alignment and parent; the
 * colour goes in as a palette role.
 */
#pragma once

#include "core/design/app_palette.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/widget_paint.h"

namespace vemba {

// A small muted note that wraps.
class QuietNote : public PaletteText {
  Q_OBJECT
public:
  explicit QuietNote(const QString& text, Qt::Alignment alignment = Qt::AlignLeft, QWidget* parent = nullptr)
      : PaletteText(text, Style{dmSans(14), role(&AppPalette::muted), 1.5, 0, alignment}, parent) {}
};

}  // namespace vemba
