#pragma once

#include <memory>

#include "features/auth/domain/auth_gateway.h"
#include "features/auth/domain/auth_service.h"

namespace vemba {

// The app's one authentication service, over the identity gateway (or none: signed out for good).
// Publishes each distinct session once, whatever mix of events announced it.
class AppAuthService : public AuthService {
public:
  explicit AppAuthService(std::shared_ptr<AuthGateway> gateway);
  ~AppAuthService() override;

  std::optional<AuthSession> current() const override;
  Broadcast<std::optional<AuthSession>>& changes() override { return changes_; }
  QCoro::Task<std::optional<QString>> idToken(bool forceRefresh = false) override;
  QCoro::Task<> signInWithGoogle() override;
  QCoro::Task<> signInWithApple() override;
  QCoro::Task<> signOut() override;
  bool appleAvailable() const override;
  bool googleAvailable() const override;
  bool signInAvailable() const override { return gateway_ != nullptr; }
  void cancelSignIn() override {
    if (gateway_) gateway_->cancelSignIn();
  }

private:
  void emitChange();
  AuthGateway& required() const;

  std::shared_ptr<AuthGateway> gateway_;
  Broadcast<std::optional<AuthSession>> changes_;
  std::optional<AuthSession> last_;
  Broadcast<std::optional<GatewayUser>>::Subscription subscription_;
};

}  // namespace vemba
