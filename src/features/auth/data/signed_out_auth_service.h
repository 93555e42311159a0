#pragma once

#include "features/auth/domain/auth_service.h"

namespace vemba {

// The authentication service of a run whose identity service did not start: always signed out,
// no token, and every sign-in fails with "Firebase is not configured on this build.".
class SignedOutAuthService : public AuthService {
public:
  QCoro::Task<std::optional<QString>> idToken(bool forceRefresh = false) override;
  std::optional<AuthSession> current() const override { return std::nullopt; }
  Broadcast<std::optional<AuthSession>>& changes() override { return changes_; }
  QCoro::Task<> signInWithGoogle() override;
  QCoro::Task<> signInWithApple() override;
  QCoro::Task<> signOut() override;
  bool appleAvailable() const override { return false; }

private:
  Broadcast<std::optional<AuthSession>> changes_;
};

}  // namespace vemba
