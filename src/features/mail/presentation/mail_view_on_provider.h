#pragma once

#include "core/container/container.h"
#include "features/settings/presentation/me_provider.h"

namespace vemba {

// Whether the signed-in account reads mail in the app: the account record's mail-view flag, false
// while the record is unknown.
inline const auto mailViewOnProvider = Provider<bool>("mailViewOnProvider", [](Ref& ref) {
  const AsyncValue<AppUser> me = ref.watch(meProvider);
  return me.value() && me.value()->mailView;
});

}  // namespace vemba
