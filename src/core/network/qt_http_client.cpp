#include "core/network/qt_http_client.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include "core/network/http_exchange.h"

namespace vemba {
namespace {

// Qt reports HTTP error statuses as reply errors too; with a status line in hand they are responses.
bool isStatusError(QNetworkReply::NetworkError e) {
  return (e >= QNetworkReply::ContentAccessDenied && e <= QNetworkReply::UnknownContentError) ||
         e == QNetworkReply::ProtocolInvalidOperationError ||
         (e >= QNetworkReply::InternalServerError && e <= QNetworkReply::UnknownServerError);
}

// Every request follows redirects, so the head of a redirect is not the response's head.
bool isFollowedRedirect(int status, const QNetworkReply* reply) {
  const bool redirectStatus = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
  return redirectStatus && reply->hasRawHeader("Location");
}

QString peerOf(const QUrl& url) {
  return url.port() < 0 ? url.host() : QStringLiteral("%1:%2").arg(url.host()).arg(url.port());
}

// The phrases "connection refused", "failed host lookup" and "network is unreachable" stay in the
// messages on purpose: a caller that only has the text can still tell a request that never left.
TransportError transportError(QNetworkReply::NetworkError e, const QUrl& url, const QString& detail) {
  using K = TransportErrorKind;
  switch (e) {
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
      return {K::timeout, QStringLiteral("Timed out talking to %1").arg(peerOf(url))};
    case QNetworkReply::ConnectionRefusedError:
      return {K::connectionRefused, QStringLiteral("Connection refused (%1)").arg(peerOf(url))};
    case QNetworkReply::HostNotFoundError:
      return {K::hostLookupFailed, QStringLiteral("Failed host lookup: '%1'").arg(url.host())};
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
      return {K::networkUnreachable, QStringLiteral("Network is unreachable: %1").arg(detail)};
    case QNetworkReply::InsecureRedirectError:
      return {K::refusedRedirect, QStringLiteral("A redirect from %1 to another address was refused").arg(peerOf(url))};
    case QNetworkReply::SslHandshakeFailedError:
      return {K::tls, QStringLiteral("TLS handshake with %1 failed: %2").arg(peerOf(url), detail)};
    default: return {K::other, detail};
  }
}

void takeHead(HttpExchange* ex, QNetworkReply* reply) {
  const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (ex->headIn() || !code.isValid() || isFollowedRedirect(code.toInt(), reply)) return;
  HttpHeaders headers;
  for (const auto& pair : reply->rawHeaderPairs()) headers.append(pair);
  ex->headArrived(code.toInt(), std::move(headers));
}

// Qt 6.4 may end a reply normally when the server closes the connection mid-body. A declared length
// lets us tell; a chunked body cut short cannot be told from its end here.
bool cutShort(const QNetworkReply* reply, qint64 received) {
  bool declared = false;
  const qint64 length = reply->rawHeader("Content-Length").trimmed().toLongLong(&declared);
  const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
  const bool decoded = !encoding.isEmpty() && encoding != "identity";  // Qt inflates: lengths differ
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const bool bodiless = reply->operation() == QNetworkAccessManager::HeadOperation || status == 204 || status == 304;
  return declared && !decoded && !bodiless && received < length;
}

void finished(HttpExchange* ex, QNetworkReply* reply, const QUrl& url, qint64& received) {
  const auto e = reply->error();
  takeHead(ex, reply);
  const QByteArray rest = reply->readAll();
  received += rest.size();
  ex->bodyArrived(rest);
  reply->deleteLater();
  if (e != QNetworkReply::NoError && !(ex->headIn() && isStatusError(e))) {
    ex->fail(transportError(e, url, reply->errorString()));
  } else if (ex->headIn() && cutShort(reply, received)) {
    ex->fail(
        TransportError(TransportErrorKind::other,
                       QStringLiteral("Connection closed before the whole body arrived from %1").arg(peerOf(url))));
  } else {
    ex->finish();
  }
}

}  // namespace

QtHttpClient::QtHttpClient() = default;

QtHttpClient::~QtHttpClient() {
  close();
  manager_.reset();
}

QCoro::Task<HttpResponse> QtHttpClient::send(HttpRequest request) {
  return HttpExchange::response(start(request, false));
}

QCoro::Task<std::unique_ptr<HttpStream>> QtHttpClient::open(HttpRequest request) {
  return HttpExchange::stream(start(request, true));
}

void QtHttpClient::close() {
  for (const auto& weak : std::exchange(exchanges_, {})) {
    if (auto ex = weak.lock()) ex->abort(TransportError(TransportErrorKind::other, HttpExchange::closedMessage));
  }
}

std::shared_ptr<HttpExchange> QtHttpClient::start(const HttpRequest& request, bool streamed) {
  exchanges_.removeIf([](const std::weak_ptr<HttpExchange>& w) {
    const auto ex = w.lock();
    return !ex || ex->done();
  });

  if (request.abort.aborted()) {
    // Nothing is sent: the exchange ended when it was made.
    return std::make_shared<HttpExchange>(HttpExchange::Options{.streamed = streamed,
                                                                .headTimeout = {},
                                                                .bodyTimeout = {},
                                                                .peer = peerOf(request.url),
                                                                .abort = request.abort});
  }

  // Made at the first request: start-up makes its clients before the first frame, and sends nothing then.
  if (!manager_) manager_ = std::make_unique<QNetworkAccessManager>();
  QNetworkRequest req(request.url);
  // Redirects stay on the request's origin (scheme, host and port): the headers, credentials among
  // them, are copied to every hop, so they must never reach another host, nor go from https to http.
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
  req.setMaximumRedirectsAllowed(5);
  for (const auto& [name, value] : request.headers) req.setRawHeader(name, value);  // later ones win

  // Qt silently sends GET, PUT and DELETE (its "idempotent" operations) again when a connection
  // drops; a custom verb it never repeats, so every attempt the server sees is one the caller's
  // retry rules chose. HEAD keeps Qt's own operation: the reply parser must know it has no body.
  const QByteArray method = request.method.toUpper();
  QNetworkReply* reply = nullptr;
  if (method == "HEAD")
    reply = manager_->head(req);
  else if (request.body.isEmpty())
    reply = manager_->sendCustomRequest(req, method, static_cast<QIODevice*>(nullptr));
  else
    reply = manager_->sendCustomRequest(req, method, request.body);

  auto ex = std::make_shared<HttpExchange>(HttpExchange::Options{
      .streamed = streamed,
      .headTimeout = request.headTimeout,
      .bodyTimeout = request.bodyTimeout,
      .peer = peerOf(request.url),
      .abort = request.abort,
      .maxBodyBytes = request.maxBodyBytes,
  });
  exchanges_.append(ex);

  HttpExchange* raw = ex.get();  // the connections go with the exchange's context
  const QUrl url = request.url;
  QObject::connect(reply, &QNetworkReply::metaDataChanged, raw->context(), [raw, reply] { takeHead(raw, reply); });
  auto received = std::make_shared<qint64>(0);
  QObject::connect(reply, &QNetworkReply::readyRead, raw->context(), [raw, reply, received] {
    QByteArray bytes = reply->readAll();
    *received += bytes.size();
    raw->bodyArrived(std::move(bytes));
  });
  QObject::connect(reply, &QNetworkReply::finished, raw->context(),
                   [raw, reply, url, received] { finished(raw, reply, url, *received); });
  raw->setOnAbort([raw, guard = QPointer<QNetworkReply>(reply)] {
    if (QNetworkReply* r = guard.data()) {
      QObject::disconnect(r, nullptr, raw->context(), nullptr);
      r->abort();
      r->deleteLater();
    }
  });
  return ex;
}

}  // namespace vemba
