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
inline const auto routeSessionProvider = Provider<std::optional<AuthSession>>(
    "routeSessionProvider", [](Ref& ref) { return ref.watch(authSessionProvider); });
inline const auto routeAccessProvider = Provider<RouteAccess>("routeAccessProvider", [](Ref& ref) {
  const AsyncValue<AccountAccess>& access = ref.watch(accountAccessProvider);
  RouteAccess route;
  route.loading = access.isLoading();
  if (access.hasValue()) {
    switch (access.value()->state) {
      case AccessState::active: route.known = RouteAccess::State::active; break;
      case AccessState::waitlisted: route.known = RouteAccess::State::waitlisted; break;
      case AccessState::disabled: route.known = RouteAccess::State::disabled; break;
    }
  }
  return route;
});
inline const auto routeOnboardedProvider =
    Provider<bool>("routeOnboardedProvider", [](Ref& ref) { return ref.watch(onboardedProvider); });
// Saves the invitation code of a join link, in the background; the redirect does not wait.
inline const auto routeInviteCaptureProvider =
    Provider<std::function<void(const QString&)>>("routeInviteCaptureProvider", [](Ref& ref) {
      Container* container = &ref.container();
      return std::function<void(const QString&)>([container](const QString& uri) {
        const std::optional<QString> code = PendingInvite::codeFromLink(uri);
        if (!code) return;
        fireAndLog(PendingInvite::save(container->read(sharedPreferencesProvider), *code),
                   QStringLiteral("[invite] saving the code"));
      });
    });

}  // namespace vemba
