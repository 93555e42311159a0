#pragma once

#include <QString>

#include <optional>

#include "core/container/container.h"

namespace vemba {

// Text waiting to be put into the composer.
inline const auto composerPrefillProvider =
    StateProvider<std::optional<QString>>("composerPrefillProvider", [](Ref&) { return std::optional<QString>(); });

}  // namespace vemba
