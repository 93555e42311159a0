#include "core/widgets/outline_pill.h"

namespace vemba {

PillButton::Colors OutlinePill::colors() const {
  const auto& p = shim::paletteOf(this);
  return {p.card, p.hairline, isEnabled() ? p.ink : p.muted};
}

}  // namespace vemba
