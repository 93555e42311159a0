#pragma once

#include <stdexcept>
#include <utility>

#include "core/async/completer.h"
#include "features/auth/domain/auth_service.h"

namespace vemba {

// A session the test sets by hand; `signInAs` and `signOut` report the change like the real service.
class FakeAuthService : public AuthService {
public:
  std::optional<AuthSession> session;
  std::optional<QString> token = QStringLiteral("t1");
  // The token is "token-" + uid instead, so a server can tell users apart.
  bool tokenPerUser = false;
  int signOuts = 0;
  bool failSignOut = false;

  std::optional<AuthSession> current() const override { return session; }
  Broadcast<std::optional<AuthSession>>& changes() override { return changes_; }
  QCoro::Task<std::optional<QString>> idToken(bool) override {
    if (!session) co_return std::nullopt;
    if (tokenPerUser) co_return QStringLiteral("token-") + session->uid;
    co_return std::as_const(token);
  }
  // Sign-in: Apple offered, the identity service started, and what a sign-in does. While `signInWait`
  // is set a sign-in waits on it (cancelSignIn completes it: a cancel); then `signInFailure` is thrown.
  bool apple = false;
  bool google = true;
  bool available = true;
  int cancels = 0;
  std::optional<Completer<>> signInWait;
  std::exception_ptr signInFailure;

  QCoro::Task<> signInWithGoogle() override { return signIn(); }
  QCoro::Task<> signInWithApple() override { return signIn(); }
  bool signInAvailable() const override { return available; }
  void cancelSignIn() override {
    ++cancels;
    if (signInWait) signInWait->complete();
  }
  QCoro::Task<> signOut() override {
    ++signOuts;
    if (failSignOut) throw std::runtime_error("sign-out failed");
    set(std::nullopt);
    co_return;
  }
  bool appleAvailable() const override { return apple; }
  bool googleAvailable() const override { return available && google; }

  void signInAs(const QString& uid) { set(AuthSession{uid, std::nullopt, std::nullopt, std::nullopt}); }
  void set(std::optional<AuthSession> next) {
    session = next;
    changes_.add(next);
  }
  void setSession(std::optional<AuthSession> next) { set(std::move(next)); }

private:
  QCoro::Task<> signIn() {
    if (signInWait) {
      Future<> wait = signInWait->future();
      co_await wait;
    }
    if (signInFailure) std::rethrow_exception(signInFailure);
  }
  Broadcast<std::optional<AuthSession>> changes_;
};

}  // namespace vemba
