/*
 * Turns the authentication service into a watchable session and passes server rejections on to the
 * registered rule. The notifier subscribes to both streams in build and cancels them on dispose.
 * The rule is a single function pointer, filled by constructing a SessionRejectionRules, so this
 * code can call it without knowing about sign-out. currentUidProvider narrows the session to its
 * uid.
 */
#include "features/auth/domain/auth_providers.h"

#include "core/network/api_providers.h"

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
  // A rejection that arrives before the first state or while signed out has no session to act on.
  if (!hasState() || !state()) return;
  // With no rule registered the pointer is null and the rejection is dropped.
  if (SessionRejectionRules::Apply apply = SessionRejectionRules::registered()) apply(ref().container(), rejection);
}

namespace {

SessionRejectionRules::Apply& rejectionRules() {
  // Being local to the function, it is ready on first use, so a namespace-scope registration in
  // another source works whatever the initialisation order.
  static SessionRejectionRules::Apply apply = nullptr;
  return apply;
}

}  // namespace

SessionRejectionRules::SessionRejectionRules(Apply apply) { rejectionRules() = apply; }

SessionRejectionRules::Apply SessionRejectionRules::registered() { return rejectionRules(); }

const Provider<std::shared_ptr<AuthService>> authServiceProvider =
    Provider<std::shared_ptr<AuthService>>::mustOverride("authServiceProvider");

const NotifierProvider<AuthSessionNotifier> authSessionProvider =
    NotifierProvider<AuthSessionNotifier>("authSessionProvider");

const Provider<std::optional<QString>> currentUidProvider =
    Provider<std::optional<QString>>("currentUidProvider", [](Ref& ref) {
      return ref.watch(authSessionProvider.select(
          [](const std::optional<AuthSession>& s) { return s ? std::optional<QString>(s->uid) : std::nullopt; }));
    });

}  // namespace vemba
