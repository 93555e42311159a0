#pragma once

#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

#include "core/async/clock.h"
#include "core/async/single_flight.h"
#include "core/network/http_client.h"
#include "features/auth/data/session_store.h"
#include "features/auth/domain/auth_gateway.h"
#include "features/auth/domain/coded_auth_error.h"

namespace vemba {

class GoogleSignInFlow;
class AppleSignInFlow;

struct FirebaseAuthConfig {
  QString apiKey;
  // Injectable so tests reach the emulator ("http://127.0.0.1:9099/identitytoolkit.googleapis.com").
  QString identityToolkitBase = QStringLiteral("https://identitytoolkit.googleapis.com");
  QString secureTokenBase = QStringLiteral("https://securetoken.googleapis.com");
};

// An error answer of the identity service: code "TOKEN_EXPIRED", "USER_DISABLED", … (the part of
// the service's message before any " : ").
class FirebaseAuthError : public CodedAuthError {
public:
  using CodedAuthError::CodedAuthError;
};

// Firebase Authentication over its REST API: Identity Toolkit accounts:* and the Secure Token
// refresh. The refresh token is kept through the session store; tokens never reach a log line.
class FirebaseAuthGateway : public AuthGateway, public std::enable_shared_from_this<FirebaseAuthGateway> {
public:
  FirebaseAuthGateway(FirebaseAuthConfig config, std::shared_ptr<HttpClient> http, std::shared_ptr<SessionStore> store);
  ~FirebaseAuthGateway() override;

  // Brings back the kept session, if any, from the keyring alone: signed in as its uid with no request,
  // so that the first screen waits for nothing on the network.
  QCoro::Task<> restore();
  // Then checks it with the identity service: refreshes its token and reads the user. A session the
  // service refuses is forgotten; a network failure keeps it for the next start.
  QCoro::Task<> confirmRestored();

  void setGoogleFlow(std::shared_ptr<GoogleSignInFlow> flow);
  void setAppleFlow(std::shared_ptr<AppleSignInFlow> flow);

  std::optional<GatewayUser> currentUser() const override { return user_; }
  Broadcast<std::optional<GatewayUser>>& userChanges() override { return changes_; }
  QCoro::Task<std::optional<QString>> idToken(bool forceRefresh) override;
  QCoro::Task<> signInWithGoogle() override;
  QCoro::Task<> signInWithApple() override;
  QCoro::Task<> signOut() override;
  bool appleAvailable() const override;
  bool googleAvailable() const override { return google_ != nullptr; }
  void cancelSignIn() override;

  // accounts:signInWithIdp with a provider's credential ("id_token=…&providerId=google.com").
  QCoro::Task<GatewayUser> signInWithIdp(QString postBody);
  // accounts:update of the display name, then a reload of the user.
  QCoro::Task<> updateDisplayName(QString name);
  // accounts:lookup: reads the user again.
  QCoro::Task<> reload();
  // accounts:delete of the signed-in user, then signed out.
  QCoro::Task<> deleteUser();

private:
  struct Tokens {
    QString idToken;
    QString refreshToken;
    QDateTime expiresAt;
  };

  QCoro::Task<QJsonObject> post(QString url, QByteArray body, QByteArray contentType);
  QCoro::Task<QJsonObject> toolkit(QString method, QJsonObject body);
  QCoro::Task<> refreshTokens();
  QCoro::Task<> lookup();
  QCoro::Task<> signedIn(QJsonObject reply);
  QCoro::Task<> dropSession();
  void setUser(std::optional<GatewayUser> user);
  static bool refusesSession(const QString& code);

  FirebaseAuthConfig config_;
  std::shared_ptr<HttpClient> http_;
  std::shared_ptr<SessionStore> store_;
  std::shared_ptr<GoogleSignInFlow> google_;
  std::shared_ptr<AppleSignInFlow> apple_;
  std::optional<GatewayUser> user_;
  std::optional<Tokens> tokens_;
  Broadcast<std::optional<GatewayUser>> changes_;
  SingleFlight<> refreshing_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vemba
