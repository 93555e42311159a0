#pragma once

#include <QString>

#include <optional>

#include "core/container/container.h"

namespace vemba {

// Text waiting to be put into the composer.
extern const StateProvider<std::optional<QString>> composerPrefillProvider;

}  // namespace vemba
