#pragma once

#include <optional>

#include <QCoro/QCoroTask>

#include "core/async/broadcast.h"
#include "core/network/auth_token_provider.h"
#include "features/auth/domain/auth_session.h"

namespace vemba {

// Who the user is: the session, its changes, the ID token (the API client's token source) and
// signing in and out.
class AuthService : public AuthTokenProvider {
public:
  virtual std::optional<AuthSession> current() const = 0;
  // One event per change of the session; listeners receive only later changes.
  virtual Broadcast<std::optional<AuthSession>>& changes() = 0;
  virtual QCoro::Task<> signInWithGoogle() = 0;
  virtual QCoro::Task<> signInWithApple() = 0;
  virtual QCoro::Task<> signOut() = 0;
  virtual bool appleAvailable() const = 0;
  // Whether a Google sign-in can work on this build (it needs a desktop OAuth client).
  virtual bool googleAvailable() const { return signInAvailable(); }
  // False when the identity service did not start: nobody can sign in on this run.
  virtual bool signInAvailable() const { return true; }
  // Ends a sign-in that waits on the user (the browser step) as a cancel; nothing otherwise.
  virtual void cancelSignIn() {}
};

}  // namespace vemba
