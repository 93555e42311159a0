#pragma once

#include "features/auth/domain/auth_service.h"

namespace vemba {

// A session the test sets by hand; `signInAs` and `signOut` report the change like the real service.
class FakeAuthService : public AuthService {
public:
  std::optional<AuthSession> session;
  std::optional<QString> token = QStringLiteral("t1");

  std::optional<AuthSession> current() const override { return session; }
  Broadcast<std::optional<AuthSession>>& changes() override { return changes_; }
  QCoro::Task<std::optional<QString>> idToken(bool) override { co_return session ? token : std::nullopt; }
  QCoro::Task<> signInWithGoogle() override { co_return; }
  QCoro::Task<> signInWithApple() override { co_return; }
  QCoro::Task<> signOut() override {
    set(std::nullopt);
    co_return;
  }
  bool appleAvailable() const override { return false; }

  void signInAs(const QString& uid) { set(AuthSession{uid, std::nullopt, std::nullopt, std::nullopt}); }
  void set(std::optional<AuthSession> next) {
    session = next;
    changes_.add(next);
  }

private:
  Broadcast<std::optional<AuthSession>> changes_;
};

}  // namespace vemba
