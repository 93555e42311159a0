#pragma once

#include <memory>

#include "core/container/container.h"
#include "core/platform/preference_store.h"

namespace vemba {

// The key-value preference store, or nothing until start-up overrides it with the opened store. Every
// reader treats nothing as "no persistence".
extern const Provider<std::shared_ptr<PreferenceStore>> sharedPreferencesProvider;

}  // namespace vemba
