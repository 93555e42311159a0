/*
 * Stands in for a sign-in service in tests. setSession() and signOut() share one path that stores
 * the session and then announces it, while the two sign-in calls finish at once and change
 * nothing.
 */
#pragma once

#include <optional>

#include "features/auth/domain/auth_service.h"

namespace vemba {

// An authentication service whose session the test sets; every change is announced on changes().
class ScriptedAuthService : public AuthService {
public:
  explicit ScriptedAuthService(std::optional<AuthSession> session = std::nullopt) : session_(std::move(session)) {}

  void setSession(std::optional<AuthSession> session) {
    session_ = std::move(session);
    changes_.add(session_);
  }

  std::optional<AuthSession> current() const override { return session_; }
  Broadcast<std::optional<AuthSession>>& changes() override { return changes_; }
  QCoro::Task<> signInWithGoogle() override { co_return; }
  QCoro::Task<> signInWithApple() override { co_return; }
  QCoro::Task<> signOut() override {
    setSession(std::nullopt);
    co_return;
  }
  bool appleAvailable() const override { return false; }
  // The token follows the session: a fixed text while one is set, nothing after signOut(). Asking
  // for a forced refresh makes no difference.
  QCoro::Task<std::optional<QString>> idToken(bool) override {
    co_return session_ ? std::optional<QString>(QStringLiteral("token")) : std::nullopt;
  }

private:
  std::optional<AuthSession> session_;
  Broadcast<std::optional<AuthSession>> changes_;
};

}  // namespace vemba
