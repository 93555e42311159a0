#pragma once

#include <QString>

#include <memory>

#include "core/container/container.h"
#include "core/remote_config/remote_config_provider.h"

namespace vemba {

// One switch as a live boolean: its value at once, then again on every update naming the key.
extern const FamilyOf<StreamProvider<bool>, QString> remoteFlagProvider;

// Whether the home screen's suggestions row shows its Discover button; the built-in default until
// the switch's stream has produced a value.
extern const Provider<bool> discoverButtonOnProvider;

}  // namespace vemba
