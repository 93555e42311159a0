/*
 * Turns the gateway's user into an `AuthSession` and announces it only when it differs from the
 * last one announced. Gateway events and the end of each sign-in or sign-out all lead to
 * `emitChange`, which compares against `last_`.
 */
#include "features/auth/data/app_auth_service.h"

#include "core/container/state_error.h"

namespace vemba {

AppAuthService::AppAuthService(std::shared_ptr<AuthGateway> gateway) : gateway_(std::move(gateway)) {
  // Taken before subscribing, so a first event that repeats the user already present announces
  // nothing.
  last_ = current();
  if (gateway_) {
    // The event's own value is not used: emitChange reads the current user again.
    subscription_ = gateway_->userChanges().listen([this](const std::optional<GatewayUser>&) { emitChange(); });
  }
}

AppAuthService::~AppAuthService() {
  // Cancelled first, so no gateway event reaches `emitChange` while the rest is torn down.
  subscription_.cancel();
  changes_.close();
}

std::optional<AuthSession> AppAuthService::current() const {
  if (!gateway_) return std::nullopt;
  const std::optional<GatewayUser> user = gateway_->currentUser();
  if (!user) return std::nullopt;
  return AuthSession{user->uid, user->email, user->displayName, user->photoUrl};
}

void AppAuthService::emitChange() {
  std::optional<AuthSession> now = current();
  if (now == last_ || changes_.isClosed()) return;
  // Updated before the announcement, so a listener that leads back here finds no difference and
  // does not announce twice.
  last_ = now;
  changes_.add(std::move(now));
}

AuthGateway& AppAuthService::required() const {
  if (!gateway_) throw StateError(QStringLiteral("Firebase is not configured on this build."));
  return *gateway_;
}

QCoro::Task<std::optional<QString>> AppAuthService::idToken(bool forceRefresh) {
  if (!gateway_) co_return std::nullopt;
  auto gateway = gateway_;
  co_return co_await gateway->idToken(forceRefresh);
}

QCoro::Task<> AppAuthService::signInWithGoogle() {
  AuthGateway& gateway = required();
  // `gateway` is only a reference; this copy keeps its object alive across the wait.
  auto keep = gateway_;
  co_await gateway.signInWithGoogle();
  emitChange();
}

QCoro::Task<> AppAuthService::signInWithApple() {
  AuthGateway& gateway = required();
  auto keep = gateway_;
  co_await gateway.signInWithApple();
  emitChange();
}

// Unlike the sign-ins, this does not throw without a gateway.
QCoro::Task<> AppAuthService::signOut() {
  if (auto gateway = gateway_) co_await gateway->signOut();
  emitChange();
}

bool AppAuthService::appleAvailable() const { return gateway_ && gateway_->appleAvailable(); }
bool AppAuthService::googleAvailable() const { return gateway_ && gateway_->googleAvailable(); }

}  // namespace vemba
