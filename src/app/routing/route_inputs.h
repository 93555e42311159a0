#pragma once

#include <QUrl>

#include <functional>
#include <optional>

#include "core/container/container.h"
#include "features/auth/domain/auth_session.h"

namespace vemba {

// What the redirect knows of the account's access: the state when one is known (also a previous value
// kept while a reload runs), and whether an answer is being loaded.
struct RouteAccess {
  enum class State { active, waitlisted, disabled };
  std::optional<State> known;
  bool loading = false;
  bool operator==(const RouteAccess&) const = default;
};

// The router's view of the identity, access, onboarding and invitation entries. Each reads its owner's
// entry; until that owner is part of the build it holds the signed-out defaults.
inline const auto routeSessionProvider =
    Provider<std::optional<AuthSession>>("routeSessionProvider", [](Ref&) { return std::optional<AuthSession>(); });
inline const auto routeAccessProvider = Provider<RouteAccess>("routeAccessProvider", [](Ref&) { return RouteAccess{}; });
inline const auto routeOnboardedProvider = Provider<bool>("routeOnboardedProvider", [](Ref&) { return false; });
// Saves the invitation code of a join link, in the background (PendingInvite.codeFromLink / save).
inline const auto routeInviteCaptureProvider = Provider<std::function<void(const QUrl&)>>(
    "routeInviteCaptureProvider", [](Ref&) { return std::function<void(const QUrl&)>([](const QUrl&) {}); });

}  // namespace vemba
