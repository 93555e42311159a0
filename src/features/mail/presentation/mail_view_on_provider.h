#pragma once

#include "core/container/container.h"
#include "features/settings/presentation/me_provider.h"

namespace vemba {

// Whether the signed-in account reads mail in the app: the account record's mail-view flag, false
// while the record is unknown.
extern const Provider<bool> mailViewOnProvider;

}  // namespace vemba
