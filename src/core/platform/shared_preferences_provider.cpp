/*
 * Defines the provider with a null store, so a read before start-up's override yields nothing.
 */
#include "core/platform/shared_preferences_provider.h"

namespace vemba {

const Provider<std::shared_ptr<PreferenceStore>> sharedPreferencesProvider = Provider<std::shared_ptr<PreferenceStore>>(
    "sharedPreferencesProvider", [](Ref&) { return std::shared_ptr<PreferenceStore>(); });

}  // namespace vemba
