/*
 * Keeps the card fill and the hairline in both states; disabling changes only ink to muted.
 */
#include "core/widgets/outline_pill.h"
#include "core/design/app_palette.h"

namespace vemba {

PillButton::Colors OutlinePill::colors() const {
  const auto& p = AppPalette::of(this);
  return {p.card, p.hairline, isEnabled() ? p.ink : p.muted};
}

}  // namespace vemba
#include "moc_outline_pill.cpp"
