#pragma once

#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "features/apps/data/apps_api.h"
#include "features/auth/domain/auth_providers.h"

namespace vemba {

// The Link wallet, the back-end app "link": none when the back-end does not offer it (404).
extern const AsyncProvider<std::optional<ConnectedApp>> linkWalletProvider;

}  // namespace vemba
