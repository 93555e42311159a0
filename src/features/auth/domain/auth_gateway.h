#pragma once

#include <QString>

#include <optional>

#include <QCoro/QCoroTask>

#include "core/async/broadcast.h"

namespace vemba {

// The user as the identity service reports it.
struct GatewayUser {
  QString uid;  // never empty
  std::optional<QString> email;
  std::optional<QString> displayName;
  std::optional<QString> photoUrl;

  bool operator==(const GatewayUser&) const = default;
};

// The identity service as AppAuthService drives it.
class AuthGateway {
public:
  virtual ~AuthGateway() = default;
  virtual std::optional<GatewayUser> currentUser() const = 0;
  // One event whenever the identity service reports a change of its user (token refreshes included).
  virtual Broadcast<std::optional<GatewayUser>>& userChanges() = 0;
  virtual QCoro::Task<std::optional<QString>> idToken(bool forceRefresh) = 0;
  virtual QCoro::Task<> signInWithGoogle() = 0;
  virtual QCoro::Task<> signInWithApple() = 0;
  virtual QCoro::Task<> signOut() = 0;
  virtual bool appleAvailable() const = 0;
  // False when this build has no Google desktop client: a Google sign-in could only fail.
  virtual bool googleAvailable() const = 0;
  // Ends a sign-in that waits on the user as a cancel.
  virtual void cancelSignIn() {}
};

}  // namespace vemba
