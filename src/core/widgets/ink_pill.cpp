/*
 * Fills with the palette's primary colour, lowering its alpha to 0.45 while disabled; the
 * onPrimary colour keeps its strength.
 */
#include "core/widgets/ink_pill.h"
#include "core/design/app_palette.h"

namespace vemba {

PillButton::Colors InkPill::colors() const {
  const auto& p = AppPalette::of(this);
  QColor fill = p.primary;
  if (!isEnabled()) fill.setAlphaF(0.45);
  return {fill, Qt::transparent, p.onPrimary};
}

}  // namespace vemba
#include "moc_ink_pill.cpp"
