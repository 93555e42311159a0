#pragma once

#include <QUrl>

#include <functional>
#include <optional>

#include "core/async/fire_and_log.h"
#include "core/container/container.h"
#include "core/platform/shared_preferences_provider.h"
#include "features/auth/data/pending_invite.h"
#include "features/auth/domain/account_access.h"
#include "features/auth/domain/auth_providers.h"
#include "features/auth/domain/auth_session.h"
#include "features/auth/presentation/account_access_provider.h"
#include "features/onboarding/presentation/onboarded_provider.h"

namespace vemba {

// What the redirect knows of the account's access: the state when one is known (also a previous value
// kept while a reload runs), and whether an answer is being loaded.
struct RouteAccess {
  enum class State { active, waitlisted, disabled };
  std::optional<State> known;
  bool loading = false;
  bool operator==(const RouteAccess&) const = default;
};

// The router's view of the identity, access, onboarding and invitation entries.
extern const Provider<std::optional<AuthSession>> routeSessionProvider;
extern const Provider<RouteAccess> routeAccessProvider;
extern const Provider<bool> routeOnboardedProvider;
// Saves the invitation code of a join link, in the background; the redirect does not wait.
extern const Provider<std::function<void(const QString&)>> routeInviteCaptureProvider;

}  // namespace vemba
