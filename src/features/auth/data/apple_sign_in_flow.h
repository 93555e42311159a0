#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

#include <QCoro/QCoroTask>

#include "features/auth/domain/coded_auth_error.h"

namespace vemba {

// An Apple authorization failure: code "canceled", "failed", "notHandled", "notInteractive", …
class AppleAuthorizationError : public CodedAuthError {
public:
  using CodedAuthError::CodedAuthError;
};

struct AppleCredential {
  QString authorizationCode;
  QString identityToken;
  std::optional<QString> givenName;
  std::optional<QString> familyName;
};

// What the Apple flow relies on. No desktop Linux form exists (Apple's web flow needs an https
// redirect), so this build offers no Apple sign-in; the flow's rules are still kept.
class AppleSignInSteps {
public:
  virtual ~AppleSignInSteps() = default;
  // Scopes e-mail and full name; `hashedNonce` is sent to Apple. Throws AppleAuthorizationError.
  virtual QCoro::Task<AppleCredential> requestCredential(QString hashedNonce) = 0;
  // The identity service's "apple.com" sign-in with the raw nonce.
  virtual QCoro::Task<> signInWithCredential(QString accessToken, QString idToken, QString rawNonce) = 0;
  virtual bool hasCurrentUser() const = 0;
  // The signed-in user's display name, or nothing.
  virtual std::optional<QString> currentDisplayName() const = 0;
  // Sets the name, reloads the user and fetches a fresh token.
  virtual QCoro::Task<> keepDisplayName(QString name) = 0;
};

class AppleSignInFlow {
public:
  explicit AppleSignInFlow(std::shared_ptr<AppleSignInSteps> steps);
  QCoro::Task<> signIn();

  // 32 characters from "0-9A-Za-z-._", drawn from the system's secure random source.
  static QString newNonce();
  static QString sha256ofNonce(const QString& nonce);
  static QString fullName(const std::optional<QString>& given, const std::optional<QString>& family);
  static QString explain(const QString& code, const QString& message);

private:
  std::shared_ptr<AppleSignInSteps> steps_;
};

}  // namespace vemba
