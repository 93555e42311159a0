/*
 * Answers the authentication calls without any identity service: no token, a sign-out that does
 * nothing, and sign-ins that fail.
 */
#include "features/auth/data/signed_out_auth_service.h"

#include "core/container/state_error.h"

namespace vemba {
namespace {

const char* const kNotConfigured = "Firebase is not configured on this build.";

}  // namespace

QCoro::Task<std::optional<QString>> SignedOutAuthService::idToken(bool) { co_return std::nullopt; }

QCoro::Task<> SignedOutAuthService::signInWithGoogle() {
  throw StateError(kNotConfigured);
  // Never reached, but it makes this a coroutine, so the error arrives when the task is awaited.
  co_return;
}

QCoro::Task<> SignedOutAuthService::signInWithApple() {
  throw StateError(kNotConfigured);
  co_return;
}

QCoro::Task<> SignedOutAuthService::signOut() { co_return; }

}  // namespace vemba
