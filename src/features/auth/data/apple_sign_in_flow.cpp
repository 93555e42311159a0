/*
 * Runs one Apple sign-in over the abstract steps: request a credential, exchange it at the
 * identity service, then save the name Apple supplied. The nonce ties the first two steps
 * together. Failures either end quietly or become a `SignInException` with text for the user.
 */
#include "features/auth/data/apple_sign_in_flow.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QStringList>

#include "core/utils/debug_log.h"
#include "features/auth/data/firebase_auth_gateway.h"
#include "features/auth/domain/sign_in_exception.h"

namespace vemba {

AppleSignInFlow::AppleSignInFlow(std::shared_ptr<AppleSignInSteps> steps) : steps_(std::move(steps)) {}

// The alphabet has 65 characters and `bounded` excludes its upper limit, so the index runs from 0
// to 64.
QString AppleSignInFlow::newNonce() {
  static const QLatin1String alphabet("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-._");
  QString nonce;
  nonce.reserve(32);
  // The system's secure source; bounded() draws without modulo bias.
  QRandomGenerator* random = QRandomGenerator::system();
  for (int i = 0; i < 32; ++i) nonce.append(alphabet[qsizetype(random->bounded(quint32(alphabet.size())))]);
  return nonce;
}

// Gives 64 lowercase hex digits. Apple receives this form and the identity service the raw nonce,
// so the service can hash the one and compare it with the other.
QString AppleSignInFlow::sha256ofNonce(const QString& nonce) {
  return QString::fromLatin1(QCryptographicHash::hash(nonce.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Missing and blank parts are left out, so " Ada " with no family name gives "Ada", without a
// stray space. Two blank parts give an empty string.
QString AppleSignInFlow::fullName(const std::optional<QString>& given, const std::optional<QString>& family) {
  QStringList parts;
  for (const auto& part : {given, family})
    if (part && !part->trimmed().isEmpty()) parts << part->trimmed();
  return parts.join(u' ');
}

QString AppleSignInFlow::explain(const QString& code, const QString& message) {
  if (code == QLatin1String("notHandled") || code == QLatin1String("notInteractive"))
    return QStringLiteral(
        "Apple could not show the sign-in sheet. Check that you are signed in to iCloud on this device.");
  if (code == QLatin1String("failed")) return QStringLiteral("Apple sign-in failed. Try again, or use Google.");
  return QStringLiteral("Apple sign-in failed: ") + message;
}

QCoro::Task<> AppleSignInFlow::signIn() {
  auto steps = steps_;
  const QString rawNonce = newNonce();
  std::optional<AppleCredential> credential;
  std::exception_ptr failure;
  try {
    credential = co_await steps->requestCredential(sha256ofNonce(rawNonce));
    co_await steps->signInWithCredential(credential->authorizationCode, credential->identityToken, rawNonce);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    try {
      // Rethrown to sort it by type. An error of neither type below passes to the caller
      // unchanged.
      std::rethrow_exception(failure);
    } catch (const AppleAuthorizationError& e) {
      // Closing Apple's sheet is a choice, not an error: the caller sees a normal return.
      if (e.code() == QLatin1String("canceled")) co_return;
      // If a user is signed in despite the error, the attempt counts as done and nothing is
      // reported.
      if (steps->hasCurrentUser()) co_return;
      debugLog(QStringLiteral("apple sign-in failed: ") + e.code() + u' ' + e.message());
      throw SignInException(explain(e.code(), e.message()));
    } catch (const FirebaseAuthError& e) {
      if (steps->hasCurrentUser()) co_return;
      throw SignInException(QStringLiteral("Sign-in failed: ") + (e.message().isEmpty() ? e.code() : e.message()));
    }
  }
  // Apple gives the name only on the first sign-in: keep it while it is there.
  const QString name = fullName(credential->givenName, credential->familyName);
  if (!steps->hasCurrentUser() || name.isEmpty()) co_return;
  const std::optional<QString> current = steps->currentDisplayName();
  // A name the user already has is never replaced by Apple's.
  if (current && !current->isEmpty()) co_return;
  // The sign-in has succeeded by now, so a failure to save the name is only logged.
  try {
    co_await steps->keepDisplayName(name);
  } catch (const std::exception& e) {
    debugLog(QStringLiteral("could not save the Apple display name: ") + QString::fromUtf8(e.what()));
  }
}

}  // namespace vemba
