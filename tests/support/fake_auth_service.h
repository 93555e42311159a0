#pragma once

#include <stdexcept>

#include "features/auth/domain/auth_service.h"

namespace vemba {

// An authentication service whose session the test sets; the token is "token-" + uid.
class FakeAuthService : public AuthService {
public:
  void setSession(std::optional<AuthSession> session) {
    session_ = std::move(session);
    changes_.add(session_);
  }
  std::optional<AuthSession> current() const override { return session_; }
  Broadcast<std::optional<AuthSession>>& changes() override { return changes_; }
  QCoro::Task<std::optional<QString>> idToken(bool = false) override {
    if (!session_) co_return std::nullopt;
    co_return QStringLiteral("token-") + session_->uid;
  }
  QCoro::Task<> signInWithGoogle() override { co_return; }
  QCoro::Task<> signInWithApple() override { co_return; }
  QCoro::Task<> signOut() override {
    ++signOuts;
    if (failSignOut) throw std::runtime_error("sign-out failed");
    setSession(std::nullopt);
    co_return;
  }
  bool appleAvailable() const override { return false; }

  int signOuts = 0;
  bool failSignOut = false;

private:
  std::optional<AuthSession> session_;
  Broadcast<std::optional<AuthSession>> changes_;
};

}  // namespace vemba
