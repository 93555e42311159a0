/*
 * Carries out the browser side of Google sign-in and hands the resulting tokens to the gateway.
 * authorize() opens a loopback listener, sends the browser to Google and suspends on a Waiting
 * object, which the redirect, the time limit or cancel() completes; it then exchanges the received
 * code for tokens. The member waiting_ points to the attempt in progress, so that cancel() can
 * reach it and a new attempt can end the previous one. A plain cancel travels as an empty
 * optional, and failures travel as PlatformErrorException.
 */
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QUrlQuery>

#include <QJsonDocument>
#include <QJsonObject>

#include "core/async/completer.h"
#include "core/network/network_module.h"
#include "features/auth/data/firebase_auth_gateway.h"
#include "features/auth/data/google_sign_in_flow.h"

namespace vemba {
namespace {

// The alphabet has 66 characters, so bounded() yields an index from 0 to 65 and each character
// adds about 6 bits: roughly 193 bits for a 32-character state and 386 for a 64-character
// verifier. The system generator is used because these values must not be predictable.
QString randomText(int length) {
  static const QLatin1String unreserved("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~");
  QString text;
  text.reserve(length);
  QRandomGenerator* random = QRandomGenerator::system();
  for (int i = 0; i < length; ++i) text.append(unreserved[qsizetype(random->bounded(quint32(unreserved.size())))]);
  return text;
}

// Builds a whole HTTP response. The sentence is escaped and encoded as UTF-8 before the size is
// taken, because Content-Length counts bytes and not characters.
QByteArray page(int status, const QByteArray& reason, const QString& sentence) {
  const QByteArray body =
      "<!doctype html><html><head><meta charset=\"utf-8\"><title>Vemba</title></head>"
      "<body style=\"font-family:sans-serif;text-align:center;margin-top:20vh\"><p>" +
      sentence.toHtmlEscaped().toUtf8() + "</p></body></html>";
  return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
         "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\nConnection: close\r\n"
         "Content-Length: " +
         QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// application/x-www-form-urlencoded, every reserved character escaped ("+" included).
QByteArray formEncode(const QList<std::pair<QString, QString>>& fields) {
  QByteArray out;
  for (const auto& [name, value] : fields) {
    if (!out.isEmpty()) out += '&';
    out += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
  }
  return out;
}

const QString kSignedInPage = QStringLiteral("Signed in with Google. You can close this tab and go back to Vemba.");
const QString kCancelledPage = QStringLiteral("Sign-in was cancelled. You can close this tab and go back to Vemba.");
const QString kFailedPage =
    QStringLiteral("Google sign-in didn't work. You can close this tab and try again in Vemba.");

}  // namespace

QString newCodeVerifier() { return randomText(64); }

// The verifier is ASCII, so Latin-1 keeps its bytes. The 32-byte hash takes 44 Base64 characters
// including one "=" of padding; dropping that leaves a 43-character challenge.
QString codeChallengeS256(const QString& verifier) {
  return QString::fromLatin1(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
                                 .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString newOAuthState() { return randomText(32); }

// One sign-in waiting for the browser's redirect.
struct LoopbackGoogleSteps::Waiting {
  std::unique_ptr<LoopbackListener> listener;
  QString state;
  Completer<std::optional<QString>> code;  // nothing: cancelled or past the limit
  TimerHandle limit;

  // Covers an attempt that is released without finish() or fail(), so that its timer does not stay
  // scheduled.
  ~Waiting() { limit.cancel(); }

  // The timer and the listener are stopped before the result is delivered, so whoever resumes on
  // it finds the limit off and the port closed. fail() keeps the same order.
  void finish(std::optional<QString> value) {
    limit.cancel();
    listener->close();
    code.complete(std::move(value));
  }
  void fail(PlatformError error) {
    limit.cancel();
    listener->close();
    code.completeError(std::make_exception_ptr(PlatformErrorException(std::move(error))));
  }

  // Reads the redirect's request line; everything but the right redirect is refused.
  std::optional<QByteArray> onRequest(const QByteArray& buffer) {
    // The size is tested before the end of the headers is looked for, so a request that never ends
    // is refused once it passes 16384 bytes. Until the blank line has arrived, the empty result
    // means there is no answer yet.
    if (buffer.size() > 16384) return page(431, "Request Header Fields Too Large", QStringLiteral("Bad request."));
    if (!buffer.contains("\r\n\r\n")) return std::nullopt;
    // A redirect starts with a line such as "GET /?state=abc&code=xyz HTTP/1.1", which splits into
    // method, target and version.
    const QList<QByteArray> line = buffer.left(buffer.indexOf("\r\n")).split(' ');
    if (line.size() < 3 || line[0] != "GET") return page(405, "Method Not Allowed", QStringLiteral("Bad request."));
    const QUrl target(QString::fromLatin1(line[1]));
    // Browsers may also ask for "/favicon.ico"; that gets a 404 and leaves the sign-in waiting.
    if (target.path() != QLatin1String("/")) return page(404, "Not Found", QStringLiteral("Not found."));
    const QUrlQuery query(target);
    // A completed attempt is refused too, so reloading the tab cannot complete the result twice. A
    // missing state reads as an empty string and does not match; a wrong one leaves the attempt
    // open for the real redirect.
    if (code.isCompleted() || query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) != state)
      return page(400, "Bad Request", QStringLiteral("This sign-in link is not valid. You can close this tab."));
    const QString error = query.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
    const QString received = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    // The user declined on Google's page, which counts as a cancel and not as an error.
    if (error == QLatin1String("access_denied")) {
      finish(std::nullopt);
      return page(200, "OK", kCancelledPage);
    }
    // A redirect with neither error nor code is reported as "no_code" without a message; otherwise
    // Google's own error name becomes the code.
    if (!error.isEmpty() || received.isEmpty()) {
      const QString description = query.queryItemValue(QStringLiteral("error_description"), QUrl::FullyDecoded);
      fail(PlatformError{error.isEmpty() ? QStringLiteral("no_code") : error,
                         description.isEmpty() ? std::nullopt : std::optional<QString>(description), std::nullopt});
      return page(200, "OK", kFailedPage);
    }
    finish(received);
    return page(200, "OK", kSignedInPage);
  }
};

LoopbackGoogleSteps::LoopbackGoogleSteps(GoogleOAuthConfig config, std::shared_ptr<HttpClient> http,
                                         OpenBrowser openBrowser, std::weak_ptr<FirebaseAuthGateway> gateway)
    : config_(std::move(config)),
      http_(std::move(http)),
      openBrowser_(std::move(openBrowser)),
      gateway_(std::move(gateway)) {}

LoopbackGoogleSteps::~LoopbackGoogleSteps() { cancel(); }

// The member is emptied before finish() runs, so a repeated call finds nothing left to complete.
void LoopbackGoogleSteps::cancel() {
  if (auto waiting = std::exchange(waiting_, nullptr)) waiting->finish(std::nullopt);
}

QCoro::Task<std::optional<GoogleTokens>> LoopbackGoogleSteps::signIn() { return authorize(false); }

QCoro::Task<> LoopbackGoogleSteps::signInWithProvider() {
  // The browser flow once more, with the account chooser forced.
  std::optional<GoogleTokens> tokens = co_await authorize(true);
  // This method returns no value, so a cancel has to be thrown; GoogleSignInFlow::fallback() tests
  // the code against its cancel codes.
  if (!tokens) throw FirebaseAuthError(QStringLiteral("popup-closed-by-user"), QString());
  co_await signInWithCredential(*tokens);
}

QCoro::Task<std::optional<GoogleTokens>> LoopbackGoogleSteps::authorize(bool chooseAccount) {
  cancel();  // one sign-in at a time
  auto waiting = std::make_shared<Waiting>();
  // The attempt owns the listener and the timer handle, so their callbacks hold it weakly; a
  // strong pointer would make it keep itself alive.
  std::weak_ptr<Waiting> weak = waiting;
  QString error;
  NetworkModule* module = networkModule(&error);
  // The answer holds the sign-in while it runs: finishing it may end the last other hold.
  if (module)
    waiting->listener = module->listenOnLoopback(
        [weak](const QByteArray& received) -> std::optional<QByteArray> {
          if (auto w = weak.lock()) return w->onRequest(received);
          return std::nullopt;
        },
        error);
  // Covers both a module that could not be loaded and a port that could not be opened; either way
  // the reason is in the error text.
  if (!waiting->listener)
    throw PlatformErrorException(PlatformError{QStringLiteral("loopback_unavailable"), error, std::nullopt});
  // Published only now because finish() and fail() use the listener without a null test.
  waiting_ = waiting;
  waiting->state = newOAuthState();
  const QString verifier = newCodeVerifier();
  // The port is known only once the listener runs. The same text must go into the browser request
  // and the token exchange, and its "/" path is the one onRequest() accepts.
  const QString redirect = QStringLiteral("http://127.0.0.1:%1/").arg(waiting->listener->port());

  waiting->limit = Clock::current().startTimer(config_.waitLimit, [weak] {
    if (auto w = weak.lock()) w->finish(std::nullopt);
  });

  QUrl url(config_.authorizationEndpoint);
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("client_id"), config_.clientId);
  query.addQueryItem(QStringLiteral("redirect_uri"), redirect);
  query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
  query.addQueryItem(QStringLiteral("scope"), QStringLiteral("openid email profile"));
  // The browser's address carries just the hash. The verifier itself is sent later with the code,
  // which shows the token endpoint that both requests come from the same client.
  query.addQueryItem(QStringLiteral("code_challenge"), codeChallengeS256(verifier));
  query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
  query.addQueryItem(QStringLiteral("state"), waiting->state);
  if (chooseAccount) query.addQueryItem(QStringLiteral("prompt"), QStringLiteral("select_account"));
  url.setQuery(query);

  const bool opened = co_await openBrowser_(url);
  if (!opened) {
    waiting->finish(std::nullopt);
    throw PlatformErrorException(PlatformError{QStringLiteral("browser_unavailable"),
                                               QStringLiteral("No web browser could be opened."), std::nullopt});
  }
  // Suspends until the redirect, the limit or cancel() completes the attempt. An error given to
  // fail() is thrown from this line.
  const std::optional<QString> code = co_await waiting->code.future();
  // A newer attempt may have taken the member over in the meantime, and it must not be cleared.
  if (waiting_ == waiting) waiting_.reset();
  if (!code) co_return std::nullopt;

  QList<std::pair<QString, QString>> form = {{QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                                             {QStringLiteral("code"), *code},
                                             {QStringLiteral("client_id"), config_.clientId}};
  if (!config_.clientSecret.isEmpty()) form.append({QStringLiteral("client_secret"), config_.clientSecret});
  form.append({QStringLiteral("redirect_uri"), redirect});
  form.append({QStringLiteral("code_verifier"), verifier});
  HttpRequest request;
  request.method = "POST";
  request.url = QUrl(config_.tokenEndpoint);
  request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"Accept", "application/json"}};
  request.body = formEncode(form);
  HttpResponse response;
  try {
    // A TransportError means that no usable answer came; an HTTP error status arrives as a
    // response and is handled below.
    response = co_await http_->send(request);
  } catch (const TransportError& e) {
    throw PlatformErrorException(PlatformError{QStringLiteral("network_error"), e.message(), std::nullopt});
  }
  // A body that is not a JSON object gives an empty object here, so the fields read from it become
  // empty strings.
  const QJsonObject reply = QJsonDocument::fromJson(response.body).object();
  // Integer division keeps the class of the status: 204 gives 2 and passes, 302 gives 3 and fails.
  // A 400 with "invalid_grant" and the description "Bad Request" yields that code and the message
  // "HTTP 400: Bad Request".
  if (response.status / 100 != 2) {
    const QString error = reply.value(QStringLiteral("error")).toString();
    const QString description = reply.value(QStringLiteral("error_description")).toString();
    throw PlatformErrorException(
        PlatformError{error.isEmpty() ? QStringLiteral("token_exchange_failed") : error,
                      QStringLiteral("HTTP %1%2")
                          .arg(response.status)
                          .arg(description.isEmpty() ? QString() : QStringLiteral(": ") + description),
                      std::nullopt});
  }
  // A missing id_token comes through as an empty string, which GoogleSignInFlow::signIn() checks
  // for.
  co_return GoogleTokens{reply.value(QStringLiteral("id_token")).toString(),
                         reply.value(QStringLiteral("access_token")).toString()};
}

QCoro::Task<> LoopbackGoogleSteps::signInWithCredential(GoogleTokens tokens) {
  // The gateway holds the flow and the flow holds these steps, so the way back is a weak pointer
  // to avoid a cycle. The lock keeps the gateway alive during the request.
  auto gateway = gateway_.lock();
  if (!gateway) co_return;
  QList<std::pair<QString, QString>> fields = {{QStringLiteral("id_token"), tokens.idToken}};
  if (!tokens.accessToken.isEmpty()) fields.append({QStringLiteral("access_token"), tokens.accessToken});
  fields.append({QStringLiteral("providerId"), QStringLiteral("google.com")});
  co_await gateway->signInWithIdp(QString::fromLatin1(formEncode(fields)));
}

bool LoopbackGoogleSteps::hasCurrentUser() const {
  auto gateway = gateway_.lock();
  return gateway && gateway->currentUser().has_value();
}

QCoro::Task<> LoopbackGoogleSteps::signOut() {
  // The browser keeps its own Google sign-in; nothing is held here beyond a waiting sign-in.
  cancel();
  co_return;
}

}  // namespace vemba
