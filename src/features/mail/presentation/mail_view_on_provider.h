#pragma once

#include "core/container/container.h"

namespace vemba {

// Whether the signed-in account reads mail in the app: the account record's mail-view flag, false
// while the record is unknown. Nothing reads the account record yet, so it stays false.
inline const auto mailViewOnProvider = Provider<bool>("mailViewOnProvider", [](Ref&) { return false; });

}  // namespace vemba
