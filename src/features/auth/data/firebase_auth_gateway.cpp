/*
 * Holds the signed-in user and tokens in memory, and talks over HTTP to the identity service for
 * accounts and to the token service for refreshes. A session enters through `restore` or
 * `signedIn`, is renewed on demand by `idToken`, and leaves through `dropSession`. The store keeps
 * just the uid and refresh token, so a restored session has no ID token until its first refresh.
 * Since the user can change during any wait, replies to a refresh or lookup are applied only if
 * the uid is still the one they were asked for.
 */
#include "features/auth/data/firebase_auth_gateway.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <utility>

#include "core/network/network_exception.h"
#include "core/utils/debug_log.h"
#include "features/auth/data/apple_sign_in_flow.h"
#include "features/auth/data/google_sign_in_flow.h"
#include "features/auth/domain/sign_in_exception.h"

namespace vemba {
namespace {

// Refreshed this long before it runs out, so a request never carries a token about to expire.
constexpr auto kRefreshMargin = std::chrono::minutes(5);

// A missing key, a value that is not a string and an empty string all give nothing, so the
// optional fields never hold empty text.
std::optional<QString> textOrNone(const QJsonObject& o, const char* key) {
  const QString v = o.value(QLatin1String(key)).toString();
  return v.isEmpty() ? std::nullopt : std::optional<QString>(v);
}

GatewayUser userFrom(const QJsonObject& o, const QString& uidKey) {
  return GatewayUser{o.value(uidKey).toString(), textOrNone(o, "email"), textOrNone(o, "displayName"),
                     textOrNone(o, "photoUrl")};
}

// Accepts the lifetime as a string or a number: "1800" and 1800 both give 1800. Text that does not
// parse, a missing value and a number of zero or less fall back to 3600.
qint64 seconds(const QJsonValue& v) {
  bool ok = false;
  const qint64 n = v.isString() ? v.toString().toLongLong(&ok) : qint64(v.toDouble());
  return v.isString() ? (ok ? n : 3600) : (n > 0 ? n : 3600);
}

}  // namespace

FirebaseAuthGateway::FirebaseAuthGateway(FirebaseAuthConfig config, std::shared_ptr<HttpClient> http,
                                         std::shared_ptr<SessionStore> store)
    : config_(std::move(config)), http_(std::move(http)), store_(std::move(store)) {}

FirebaseAuthGateway::~FirebaseAuthGateway() { changes_.close(); }

void FirebaseAuthGateway::setGoogleFlow(std::shared_ptr<GoogleSignInFlow> flow) { google_ = std::move(flow); }
void FirebaseAuthGateway::setAppleFlow(std::shared_ptr<AppleSignInFlow> flow) { apple_ = std::move(flow); }

bool FirebaseAuthGateway::appleAvailable() const { return apple_ != nullptr; }

// Lists the codes that mean the session itself is no longer accepted. Callers sign out on these
// alone; any other error leaves the session in place, so a passing service problem does not cost
// the user their sign-in.
bool FirebaseAuthGateway::refusesSession(const QString& code) {
  return code == QLatin1String("TOKEN_EXPIRED") || code == QLatin1String("USER_DISABLED") ||
         code == QLatin1String("USER_NOT_FOUND") || code == QLatin1String("INVALID_REFRESH_TOKEN") ||
         code == QLatin1String("INVALID_ID_TOKEN");
}

// Announces even when the user is unchanged; filtering repeats is left to the listener.
void FirebaseAuthGateway::setUser(std::optional<GatewayUser> user) {
  user_ = std::move(user);
  changes_.add(user_);
}

QCoro::Task<QJsonObject> FirebaseAuthGateway::post(QString url, QByteArray body, QByteArray contentType) {
  // Keeps this object alive until the coroutine ends. It requires the gateway to be owned by a
  // `shared_ptr`, as do the other methods that start this way.
  auto self = shared_from_this();
  HttpRequest request;
  request.method = "POST";
  request.url = QUrl(url);
  request.headers = {{"Content-Type", contentType}, {"Accept", "application/json"}};
  request.body = std::move(body);
  HttpResponse response;
  try {
    response = co_await http_->send(std::move(request));
  } catch (const TransportError& e) {
    // A separate type for "no answer at all" lets `confirmRestored` tell being offline from an
    // error the service reported.
    throw NetworkException(QStringLiteral("The sign-in service could not be reached."), std::current_exception());
  }
  const QJsonObject reply = QJsonDocument::fromJson(response.body).object();
  if (response.status / 100 == 2) co_return reply;
  // The error may be an object with a `message` or a plain string, and both are tried. With
  // neither, a status of 503 gives the code "HTTP_503", so the code is not left empty by a blank
  // body.
  const QJsonObject error = reply.value(QStringLiteral("error")).toObject();
  QString message = error.value(QStringLiteral("message")).toString();
  if (message.isEmpty()) message = reply.value(QStringLiteral("error")).toString();
  if (message.isEmpty()) message = QStringLiteral("HTTP_%1").arg(response.status);
  // "INVALID_IDP_RESPONSE : detail" carries its code first.
  const QString code = message.section(QStringLiteral(" : "), 0, 0).trimmed();
  throw FirebaseAuthError(code, message);
}

// The method name completes the path, as in `/v1/accounts:lookup`. The key is percent-encoded so
// that no character in it can alter the query.
QCoro::Task<QJsonObject> FirebaseAuthGateway::toolkit(QString method, QJsonObject body) {
  const QString url = config_.identityToolkitBase + QStringLiteral("/v1/accounts:") + method + QStringLiteral("?key=") +
                      QString::fromLatin1(QUrl::toPercentEncoding(config_.apiKey));
  return post(url, QJsonDocument(body).toJson(QJsonDocument::Compact), "application/json");
}

// Loads the kept session without any request. The empty ID token and invalid expiry make the first
// `idToken` call refresh. No change is announced here, so a listener that is already subscribed
// hears of the user only with a later event.
QCoro::Task<> FirebaseAuthGateway::restore() {
  auto self = shared_from_this();
  const std::optional<StoredSession> stored = co_await store_->load();
  if (!stored || stored->uid.isEmpty() || stored->refreshToken.isEmpty()) co_return;
  tokens_ = Tokens{QString(), stored->refreshToken, QDateTime()};
  user_ = GatewayUser{stored->uid, std::nullopt, std::nullopt, std::nullopt};
}

// Checks a restored session with the service and fills in the profile, which the store does not
// keep. Does nothing when nobody was restored.
QCoro::Task<> FirebaseAuthGateway::confirmRestored() {
  auto self = shared_from_this();
  if (!tokens_ || !user_) co_return;
  try {
    // Through idToken: a request that asked for a token meanwhile shares the same refresh.
    const std::optional<QString> token = co_await idToken(false);
    if (!token) co_return;  // refused: signed out
    co_await lookup();
    co_return;
  } catch (const NetworkException&) {
    // Offline: stay signed in as the kept uid; the profile and token follow on the next request.
    debugLog(QStringLiteral("[auth] the sign-in service is not reachable; the session is kept"));
    co_return;
  } catch (const FirebaseAuthError& e) {
    // An error such as "HTTP_503" says nothing about the session, so it is kept for a later try.
    if (!refusesSession(e.code())) {
      debugLog(QStringLiteral("[auth] the kept session could not be restored: ") + e.code());
      co_return;
    }
  }
  co_await dropSession();
}

// Trades the refresh token for a new ID token. A refusal signs the user out; network failures and
// other service errors go to the caller with the session untouched. Called through `idToken`,
// which keeps refreshes from overlapping.
QCoro::Task<> FirebaseAuthGateway::refreshTokens() {
  auto self = shared_from_this();
  if (!tokens_) co_return;
  // Remembered before the wait, to recognise a reply that arrives after the user has changed.
  const QString uid = user_ ? user_->uid : QString();
  const QString url = config_.secureTokenBase + QStringLiteral("/v1/token?key=") +
                      QString::fromLatin1(QUrl::toPercentEncoding(config_.apiKey));
  // Encoded because the body is a form: a raw `&` or `+` in the token would change its meaning.
  const QByteArray body = "grant_type=refresh_token&refresh_token=" + QUrl::toPercentEncoding(tokens_->refreshToken);
  QJsonObject reply;
  try {
    reply = co_await post(url, body, "application/x-www-form-urlencoded");
  } catch (const FirebaseAuthError& e) {
    if (!refusesSession(e.code())) throw;
    debugLog(QStringLiteral("[auth] the sign-in service refused the session (") + e.code() +
             QStringLiteral("); signing out"));
    // An empty reply marks the refusal for the check below, where waiting for `dropSession` is
    // possible; `co_await` is not allowed inside a catch handler.
    reply = QJsonObject();
  }
  if (reply.isEmpty()) {
    if (!user_ || user_->uid != uid) co_return;  // already someone else, or nobody
    co_await dropSession();
    co_return;
  }
  // A sign-out or another sign-in meanwhile wins over this late reply.
  if (!tokens_ || !user_ || user_->uid != uid) co_return;
  tokens_->idToken = reply.value(QStringLiteral("id_token")).toString();
  const QString refresh = reply.value(QStringLiteral("refresh_token")).toString();
  // The store is written only when the service sent a different refresh token; a new ID token
  // alone changes nothing that is kept.
  const bool rotated = !refresh.isEmpty() && refresh != tokens_->refreshToken;
  if (!refresh.isEmpty()) tokens_->refreshToken = refresh;
  tokens_->expiresAt = Clock::current().now().addSecs(seconds(reply.value(QStringLiteral("expires_in"))));
  if (rotated) {
    // A named value: GCC 12 destroys a braced temporary of a co_await expression twice.
    StoredSession kept{uid, tokens_->refreshToken};
    co_await store_->save(kept);
  }
  // The identity service reports its user on every token change; the service above dedupes.
  changes_.add(user_);
}

// Reads the profile for the current ID token and publishes it. The token must already be fresh,
// because this method does not renew it; callers go through `idToken` first.
QCoro::Task<> FirebaseAuthGateway::lookup() {
  auto self = shared_from_this();
  if (!tokens_) co_return;
  const QString uid = user_ ? user_->uid : QString();
  QJsonObject body;
  body.insert(QStringLiteral("idToken"), tokens_->idToken);
  QJsonObject reply;
  try {
    reply = co_await toolkit(QStringLiteral("lookup"), body);
  } catch (const FirebaseAuthError& e) {
    // A refusal leaves `reply` empty, so it takes the same path as an account that was not found:
    // no users, session dropped.
    if (!refusesSession(e.code())) throw;
  }
  // Stops before anything is dropped or published, so a late answer about one user cannot sign out
  // the next.
  if (!user_ || user_->uid != uid) co_return;
  const QJsonArray users = reply.value(QStringLiteral("users")).toArray();
  if (users.isEmpty()) {
    co_await dropSession();
    co_return;
  }
  const QJsonObject found = users.first().toObject();
  if (found.value(QStringLiteral("disabled")).toBool()) {
    co_await dropSession();
    co_return;
  }
  setUser(userFrom(found, QStringLiteral("localId")));
}

// Ends the session on this machine without telling the service. Memory is cleared and listeners
// are told before the store is touched, so a slow or failing store cannot keep the user signed in
// during this run.
QCoro::Task<> FirebaseAuthGateway::dropSession() {
  auto self = shared_from_this();
  tokens_.reset();
  const bool hadUser = user_.has_value();
  user_.reset();
  // Only for a user who was there, so a second call announces nothing.
  if (hadUser) changes_.add(std::nullopt);
  try {
    co_await store_->clear();
  } catch (const std::exception& e) {
    debugLog(QStringLiteral("[auth] the kept session could not be removed: ") + QString::fromUtf8(e.what()));
  }
}

// Gives a usable ID token, refreshing it if needed, or nothing when nobody is signed in or the
// service refused the session. Errors other than a refusal reach the caller.
QCoro::Task<std::optional<QString>> FirebaseAuthGateway::idToken(bool forceRefresh) {
  auto self = shared_from_this();
  if (!user_ || !tokens_) co_return std::nullopt;
  // Fresh means more than five minutes are left. A token that runs out at 13:00 is still used at
  // 12:54 and refreshed from 12:55 on.
  const bool fresh = !tokens_->idToken.isEmpty() && tokens_->expiresAt.isValid() &&
                     Clock::current().now().addSecs(
                         std::chrono::duration_cast<std::chrono::seconds>(kRefreshMargin).count()) < tokens_->expiresAt;
  if (forceRefresh || !fresh) {
    // Callers at the same time share one refresh.
    // Named, not a temporary of the co_await: GCC 12 may destroy such a temporary twice.
    auto start = [self] { return self->refreshTokens(); };
    co_await refreshing_.run(start);
  }
  // Checked again because the refresh may have ended the session, or the user may have signed out
  // while it ran.
  if (!user_ || !tokens_ || tokens_->idToken.isEmpty()) co_return std::nullopt;
  co_return std::as_const(tokens_->idToken);  // QCoro moves from a non-const lvalue
}

// Exchanges an identity provider's credential, already form-encoded in `postBody`, for a session
// of this service.
QCoro::Task<GatewayUser> FirebaseAuthGateway::signInWithIdp(QString postBody) {
  auto self = shared_from_this();
  QJsonObject body;
  body.insert(QStringLiteral("postBody"), postBody);
  body.insert(QStringLiteral("requestUri"), QStringLiteral("http://localhost"));
  body.insert(QStringLiteral("returnSecureToken"), true);
  body.insert(QStringLiteral("returnIdpCredential"), true);
  const QJsonObject reply = co_await toolkit(QStringLiteral("signInWithIdp"), body);
  co_await signedIn(reply);
  co_return std::as_const(*user_);
}

QCoro::Task<> FirebaseAuthGateway::signedIn(QJsonObject reply) {
  auto self = shared_from_this();
  const GatewayUser user = userFrom(reply, QStringLiteral("localId"));
  const QString idToken = reply.value(QStringLiteral("idToken")).toString();
  const QString refresh = reply.value(QStringLiteral("refreshToken")).toString();
  // Checked before any state changes, so an incomplete reply leaves an earlier session as it was.
  if (user.uid.isEmpty() || idToken.isEmpty() || refresh.isEmpty())
    throw FirebaseAuthError(QStringLiteral("INVALID_RESPONSE"),
                            QStringLiteral("The sign-in service sent an incomplete reply."));
  // Set before `setUser`, so a listener that asks for a token on the announcement gets the new
  // user's.
  tokens_ = Tokens{idToken, refresh, Clock::current().now().addSecs(seconds(reply.value(QStringLiteral("expiresIn"))))};
  setUser(user);
  // A failing store does not undo the sign-in: it holds for this run but may be missing at the
  // next start.
  try {
    StoredSession kept{user.uid, refresh};
    co_await store_->save(kept);
  } catch (const std::exception& e) {
    debugLog(QStringLiteral("[auth] the session could not be kept for the next start: ") + QString::fromUtf8(e.what()));
  }
}

QCoro::Task<> FirebaseAuthGateway::updateDisplayName(QString name) {
  auto self = shared_from_this();
  const std::optional<QString> token = co_await idToken(false);
  if (!token) co_return;
  QJsonObject body;
  body.insert(QStringLiteral("idToken"), *token);
  body.insert(QStringLiteral("displayName"), name);
  co_await toolkit(QStringLiteral("update"), body);
  // Reads the profile back, so the new name is published from the service's own record.
  co_await reload();
}

QCoro::Task<> FirebaseAuthGateway::reload() {
  auto self = shared_from_this();
  const std::optional<QString> token = co_await idToken(false);
  if (!token) co_return;
  co_await lookup();
}

QCoro::Task<> FirebaseAuthGateway::deleteUser() {
  auto self = shared_from_this();
  const std::optional<QString> token = co_await idToken(false);
  if (!token) co_return;
  QJsonObject body;
  body.insert(QStringLiteral("idToken"), *token);
  co_await toolkit(QStringLiteral("delete"), body);
  // Reached only once the service has accepted the deletion; an error before it leaves the user
  // signed in.
  co_await dropSession();
}

QCoro::Task<> FirebaseAuthGateway::signInWithGoogle() {
  auto self = shared_from_this();
  if (!google_) throw SignInException(QStringLiteral("Google sign-in is not set up on this build."));
  co_await google_->signIn();
}

// Concerns the Google flow only, and does nothing when none is set.
void FirebaseAuthGateway::cancelSignIn() {
  if (google_) google_->steps().cancel();
}

QCoro::Task<> FirebaseAuthGateway::signInWithApple() {
  auto self = shared_from_this();
  if (!apple_) throw SignInException(QStringLiteral("Sign in with Apple is not available on this computer."));
  co_await apple_->signIn();
}

// The Google flow signs out first, if there is one; dropping the session then clears memory and
// store.
QCoro::Task<> FirebaseAuthGateway::signOut() {
  auto self = shared_from_this();
  if (google_) co_await google_->signOut();
  co_await dropSession();
}

}  // namespace vemba
