#pragma once

#include <QString>

#include <memory>
#include <optional>

#include "core/container/container.h"
#include "core/network/session_rejection.h"
#include "features/auth/domain/auth_service.h"
#include "features/auth/domain/auth_session.h"

namespace vemba {

// The authentication service; start-up overrides it (and authTokenProvider) with the same object.
extern const Provider<std::shared_ptr<AuthService>> authServiceProvider;

// The session as observable state: the service's current session, then every change; server
// rejections of the session go to the account rules (`SessionRejectionRules`).
class AuthSessionNotifier : public Notifier<std::optional<AuthSession>> {
public:
  std::optional<AuthSession> build() override;

private:
  void onRejected(SessionRejection rejection);
};

// What the account rules do when the server refuses a live session. They sit above the session (sign-out,
// the access state), so they hand themselves in from there with a namespace-scope registration.
struct SessionRejectionRules {
  using Apply = void (*)(Container& container, SessionRejection rejection);
  explicit SessionRejectionRules(Apply apply);
  static Apply registered();
};

extern const NotifierProvider<AuthSessionNotifier> authSessionProvider;

// The signed-in uid alone: watchers hear only of a change of user, not of profile changes.
extern const Provider<std::optional<QString>> currentUidProvider;

}  // namespace vemba
