/*
 * Publishes the authentication service's session as state and acts on server rejections of it.
 * build subscribes to session changes and to rejections, returns the current session, and has both
 * subscriptions cancelled on dispose. An unauthorized rejection starts a sign-out through the
 * account actions; other kinds keep the session and go to the access notifier.
 */
#include "features/auth/presentation/auth_providers.h"

#include "core/async/fire_and_log.h"
#include "core/network/api_providers.h"
#include "core/utils/debug_log.h"
#include "features/auth/presentation/account_access_provider.h"
#include "features/auth/presentation/account_actions.h"

namespace vemba {

std::optional<AuthSession> AuthSessionNotifier::build() {
  std::shared_ptr<AuthService> service = ref().watch(authServiceProvider);
  auto sessions = std::make_shared<Broadcast<std::optional<AuthSession>>::Subscription>(
      service->changes().listen([this](const std::optional<AuthSession>& session) { setState(session); }));
  std::shared_ptr<SessionRejections> hub = ref().watch(sessionRejectionsProvider);
  auto rejections = std::make_shared<Broadcast<SessionRejection>::Subscription>(
      hub->stream().listen([this](const SessionRejection& rejection) { onRejected(rejection); }));
  ref().onDispose([sessions, rejections] {
    sessions->cancel();
    rejections->cancel();
  });
  return service->current();
}

void AuthSessionNotifier::onRejected(SessionRejection rejection) {
  // A rejection without a live session is dropped, so a late one after sign-out does not start
  // another.
  if (!hasState() || !state()) return;
  Container& container = ref().container();
  if (rejection == SessionRejection::unauthorized) {
    debugLog(QStringLiteral("[auth] the server refused this session; signing out"));
    // Not awaited, as this is a stream callback; signOut returns at once while one is running, so
    // rejections in quick succession do not pile up.
    fireAndLog(container.read(accountActionsProvider)->signOut(SignOutReason::sessionRejected),
               QStringLiteral("[auth] sign-out"));
    return;
  }
  container.read(accountAccessProvider.notifier())->heldBack(rejection);
}

}  // namespace vemba
