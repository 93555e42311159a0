#pragma once

#include <memory>

#include "core/container/container.h"
#include "features/auth/domain/auth_service.h"

namespace vemba {

// The authentication service; start-up overrides it (and authTokenProvider) with the same object.
inline const auto authServiceProvider = Provider<std::shared_ptr<AuthService>>::mustOverride("authServiceProvider");

}  // namespace vemba
