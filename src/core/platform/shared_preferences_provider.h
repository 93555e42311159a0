#pragma once

#include <memory>

#include "core/container/container.h"
#include "core/platform/preference_store.h"

namespace vemba {

// The key-value preference store, or nothing until start-up overrides it with the opened store. Every
// reader treats nothing as "no persistence".
inline const auto sharedPreferencesProvider = Provider<std::shared_ptr<PreferenceStore>>(
    "sharedPreferencesProvider", [](Ref&) { return std::shared_ptr<PreferenceStore>(); });

}  // namespace vemba
