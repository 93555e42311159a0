#pragma once

#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include <QCoro/QCoroTask>

#include "core/async/clock.h"
#include "core/network/http_client.h"
#include "features/auth/domain/sign_in_classifiers.h"

namespace vemba {

class FirebaseAuthGateway;

// A failure of the Google step (the browser authorization and the code exchange).
class PlatformErrorException : public std::runtime_error {
public:
  explicit PlatformErrorException(PlatformError error)
      : std::runtime_error(error.text().toStdString()), error_(std::move(error)) {}
  const PlatformError& error() const { return error_; }

private:
  PlatformError error_;
};

struct GoogleTokens {
  QString idToken;  // may be empty: the flow then fails with its own message
  QString accessToken;
};

// What the Google flow relies on; the desktop form is LoopbackGoogleSteps, tests give their own.
class GoogleSignInSteps {
public:
  virtual ~GoogleSignInSteps() = default;
  // The user's Google tokens, or nothing when the user closed the sign-in. Throws PlatformErrorException.
  virtual QCoro::Task<std::optional<GoogleTokens>> signIn() = 0;
  // Signs in to the identity service with the Google credential.
  virtual QCoro::Task<> signInWithCredential(GoogleTokens tokens) = 0;
  // The fallback: the identity service's own Google provider with the account chooser.
  virtual QCoro::Task<> signInWithProvider() = 0;
  virtual bool hasCurrentUser() const = 0;
  virtual QCoro::Task<> signOut() = 0;
  // The user gave up waiting: a running sign-in ends as a cancel.
  virtual void cancel() {}
};

// Google sign-in with its failure rules: cancels end quietly, some failures fall back to the
// provider sign-in, and any failure after which a user is signed in counts as success.
class GoogleSignInFlow {
public:
  explicit GoogleSignInFlow(std::shared_ptr<GoogleSignInSteps> steps);
  QCoro::Task<> signIn();
  // Never fails.
  QCoro::Task<> signOut();
  GoogleSignInSteps& steps() { return *steps_; }

private:
  QCoro::Task<> fallback(QString failureMessage);
  std::shared_ptr<GoogleSignInSteps> steps_;
};

struct GoogleOAuthConfig {
  QString clientId;
  // Installed-app clients' secrets are not secret; sent only when the console issued one.
  QString clientSecret;
  QString authorizationEndpoint = QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth");
  QString tokenEndpoint = QStringLiteral("https://oauth2.googleapis.com/token");
  Duration waitLimit = std::chrono::minutes(5);
};

// PKCE (RFC 7636) pieces: a 64-character verifier of unreserved characters and its S256 challenge.
QString newCodeVerifier();
QString codeChallengeS256(const QString& verifier);
// A random URL-safe state value.
QString newOAuthState();

// The OAuth 2.0 installed-app flow: the system browser opens Google's page, the redirect returns to
// a one-shot listener on 127.0.0.1 (random port), PKCE S256 and `state` are checked, the code is
// exchanged, and the Google ID token signs in to the identity service. Ends as a cancel after the
// wait limit or on cancel().
class LoopbackGoogleSteps : public GoogleSignInSteps {
public:
  using OpenBrowser = std::function<QCoro::Task<bool>(QUrl)>;
  LoopbackGoogleSteps(GoogleOAuthConfig config, std::shared_ptr<HttpClient> http, OpenBrowser openBrowser,
                      std::weak_ptr<FirebaseAuthGateway> gateway);
  ~LoopbackGoogleSteps() override;

  QCoro::Task<std::optional<GoogleTokens>> signIn() override;
  QCoro::Task<> signInWithCredential(GoogleTokens tokens) override;
  QCoro::Task<> signInWithProvider() override;
  bool hasCurrentUser() const override;
  QCoro::Task<> signOut() override;

  // The user closed the waiting state: the running sign-in ends as a cancel.
  void cancel() override;

private:
  struct Waiting;
  // Nothing when cancelled or past the limit.
  QCoro::Task<std::optional<GoogleTokens>> authorize(bool chooseAccount);

  GoogleOAuthConfig config_;
  std::shared_ptr<HttpClient> http_;
  OpenBrowser openBrowser_;
  std::weak_ptr<FirebaseAuthGateway> gateway_;
  std::shared_ptr<Waiting> waiting_;
};

}  // namespace vemba
