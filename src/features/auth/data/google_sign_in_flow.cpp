/*
 * Runs one Google sign-in and sorts its failures: some end quietly, some become a SignInException,
 * and some lead to a second attempt through the provider. signIn() first gets tokens and then
 * signs in with them; where the failure allows it, fallback() follows with the first failure's
 * message. Both leave the work to the shared steps object, whose hasCurrentUser() can turn a
 * failure into a success.
 */
#include "features/auth/data/google_sign_in_flow.h"

#include "core/utils/debug_log.h"
#include "features/auth/data/firebase_auth_gateway.h"
#include "features/auth/domain/sign_in_exception.h"

namespace vemba {
namespace {

// The exception's own text, without the kind of error it is.
QString whatOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

}  // namespace

GoogleSignInFlow::GoogleSignInFlow(std::shared_ptr<GoogleSignInSteps> steps) : steps_(std::move(steps)) {}

QCoro::Task<> GoogleSignInFlow::signIn() {
  auto steps = steps_;
  // C++ does not allow co_await in a catch handler, so the failure is carried out of this try
  // block, sorted below, and the fallback awaited once the handlers are left.
  std::exception_ptr failure;
  try {
    std::optional<GoogleTokens> tokens = co_await steps->signIn();
    if (!tokens) co_return;  // the user closed the sign-in
    // The exception thrown here lands in the catch below and is passed on unchanged by the
    // SignInException handler.
    if (tokens->idToken.isEmpty())
      throw SignInException(QStringLiteral(
          "Google Sign-In returned no ID token. Check that this build's OAuth client id is a desktop client of "
          "the project's Google Cloud console."));
    co_await steps->signInWithCredential(*tokens);
    co_return;
  } catch (...) {
    failure = std::current_exception();
  }

  std::optional<QString> fallbackMessage;
  try {
    std::rethrow_exception(failure);
  } catch (const SignInException&) {
    throw;
  } catch (const PlatformErrorException& e) {
    const PlatformError& error = e.error();
    debugLog(QStringLiteral("google sign-in failed: ") + error.text());
    if (steps->hasCurrentUser()) co_return;
    // Code and message are tested as one text: "network_error" with "timed out" is read as
    // "network_error timed out".
    if (isBenignSignInCancel(error.code + u' ' + error.message.value_or(QString()))) co_return;
    if (!shouldFallBackToFirebaseProvider(error)) throw SignInException(describeSignInFailure(error));
    fallbackMessage = describeSignInFailure(error);
  } catch (const FirebaseAuthError& e) {
    if (steps->hasCurrentUser()) co_return;
    if (isCancelAuthCode(e.code())) co_return;
    // An empty message gives way to the code, as in "Sign-in failed: USER_DISABLED".
    throw SignInException(QStringLiteral("Sign-in failed: ") + (e.message().isEmpty() ? e.code() : e.message()));
  } catch (...) {
    const QString text = whatOf(std::current_exception());
    debugLog(QStringLiteral("google sign-in failed: ") + text);
    if (steps->hasCurrentUser()) co_return;
    if (isBenignSignInCancel(text)) co_return;
    if (!shouldFallBackForText(text)) throw SignInException(QStringLiteral("Sign-in failed: ") + text);
    fallbackMessage = text;
  }
  // The message is set here, since the handlers that leave it empty return or throw.
  co_await fallback(*fallbackMessage);
}

QCoro::Task<> GoogleSignInFlow::fallback(QString failureMessage) {
  auto steps = steps_;
  debugLog(QStringLiteral("google sign-in: falling back to the identity service's Google provider"));
  std::exception_ptr failure;
  try {
    co_await steps->signInWithProvider();
    co_return;
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    std::rethrow_exception(failure);
  } catch (const FirebaseAuthError& e) {
    if (steps->hasCurrentUser()) co_return;
    if (isCancelAuthCode(e.code())) co_return;
    // The user is told why the first attempt failed, not why the fallback did.
    throw SignInException(failureMessage);
  } catch (...) {
    if (steps->hasCurrentUser()) co_return;
    throw SignInException(failureMessage);
  }
}

QCoro::Task<> GoogleSignInFlow::signOut() {
  auto steps = steps_;
  try {
    co_await steps->signOut();
  } catch (const std::exception& e) {
    debugLog(QStringLiteral("google signOut: ") + QString::fromUtf8(e.what()));
  }
}

}  // namespace vemba
