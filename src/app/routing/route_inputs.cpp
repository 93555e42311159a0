/*
 * Narrows the sign-in, access and onboarding state to what the redirect needs. The first three
 * entries watch their sources, so they follow each change, while the last hands out a function to
 * call.
 */
#include "app/routing/route_inputs.h"

namespace vemba {

const Provider<std::optional<AuthSession>> routeSessionProvider = Provider<std::optional<AuthSession>>(
    "routeSessionProvider", [](Ref& ref) { return ref.watch(authSessionProvider); });

const Provider<RouteAccess> routeAccessProvider = Provider<RouteAccess>("routeAccessProvider", [](Ref& ref) {
  const AsyncValue<AccountAccess>& access = ref.watch(accountAccessProvider);
  RouteAccess route;
  route.loading = access.isLoading();
  // Tested apart from loading, as both can hold at once; without a value, known stays empty.
  if (access.hasValue()) {
    switch (access.value()->state) {
      case AccessState::active: route.known = RouteAccess::State::active; break;
      case AccessState::waitlisted: route.known = RouteAccess::State::waitlisted; break;
      case AccessState::disabled: route.known = RouteAccess::State::disabled; break;
    }
  }
  return route;
});

const Provider<bool> routeOnboardedProvider =
    Provider<bool>("routeOnboardedProvider", [](Ref& ref) { return ref.watch(onboardedProvider); });

const Provider<std::function<void(const QString&)>> routeInviteCaptureProvider =
    Provider<std::function<void(const QString&)>>("routeInviteCaptureProvider", [](Ref& ref) {
      // The returned function runs long after this builder, so it holds the container, not the
      // Ref.
      Container* container = &ref.container();
      return std::function<void(const QString&)>([container](const QString& uri) {
        const std::optional<QString> code = PendingInvite::codeFromLink(uri);
        // The redirect passes every location through here, and most carry no code.
        if (!code) return;
        fireAndLog(PendingInvite::save(container->read(sharedPreferencesProvider), *code),
                   QStringLiteral("[invite] saving the code"));
      });
    });

}  // namespace vemba
