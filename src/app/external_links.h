#pragma once

#include "core/container/container.h"

namespace vemba {

// Whether mail links open the in-app mail screen. Start-up makes it follow the account's mail-view
// flag (mailViewOnProvider); on its own it is false.
inline const auto mailScreenOnProvider = Provider<bool>("mailScreenOnProvider", [](Ref&) { return false; });

}  // namespace vemba
