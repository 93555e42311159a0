#pragma once

#include "core/container/container.h"
#include "features/auth/domain/app_user.h"

namespace vemba {

// The signed-in account record (GET /v1/me), read again when the user changes; a network failure
// on the first try is retried once after 2 seconds.
extern const AsyncProvider<AppUser> meProvider;

}  // namespace vemba
