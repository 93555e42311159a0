/*
 * Defines the shared slot for waiting composer text, which starts out holding nothing.
 */
#include "features/composer/presentation/composer_prefill.h"

namespace vemba {

const StateProvider<std::optional<QString>> composerPrefillProvider =
    StateProvider<std::optional<QString>>("composerPrefillProvider", [](Ref&) { return std::optional<QString>(); });

}  // namespace vemba
