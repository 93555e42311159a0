#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include "core/network/network_module.h"
#include "net/network_links.h"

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
std::pair<TransportErrorKind, QString> transportError(QNetworkReply::NetworkError e, const QUrl& url,
                                                      const QString& detail) {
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

// One reply on its way: what it has reported so far.
struct Reply {
  QNetworkReply* reply;
  QUrl url;
  HttpSession::Events events;
  bool headIn = false;
  qint64 received = 0;

  void takeHead() {
    const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (headIn || !code.isValid() || isFollowedRedirect(code.toInt(), reply)) return;
    headIn = true;
    HttpHeaders headers;
    for (const auto& pair : reply->rawHeaderPairs()) headers.append(pair);
    events.head(code.toInt(), std::move(headers));
  }

  void takeBody() {
    QByteArray bytes = reply->readAll();
    received += bytes.size();
    events.body(std::move(bytes));
  }

  // Qt 6.4 may end a reply normally when the server closes the connection mid-body. A declared length
  // lets us tell; a chunked body cut short cannot be told from its end here.
  bool cutShort() const {
    bool declared = false;
    const qint64 length = reply->rawHeader("Content-Length").trimmed().toLongLong(&declared);
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    const bool decoded = !encoding.isEmpty() && encoding != "identity";  // Qt inflates: lengths differ
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool bodiless = reply->operation() == QNetworkAccessManager::HeadOperation || status == 204 || status == 304;
    return declared && !decoded && !bodiless && received < length;
  }

  void finish() {
    const auto e = reply->error();
    takeHead();
    takeBody();
    reply->deleteLater();
    if (e != QNetworkReply::NoError && !(headIn && isStatusError(e))) {
      const auto [kind, message] = transportError(e, url, reply->errorString());
      events.failed(kind, message);
    } else if (headIn && cutShort()) {
      events.failed(TransportErrorKind::other,
                    QStringLiteral("Connection closed before the whole body arrived from %1").arg(peerOf(url)));
    } else {
      events.finished();
    }
  }
};

class QtHttpSession : public HttpSession {
public:
  std::function<void()> send(const QUrl& url, const QByteArray& method, const HttpHeaders& headers,
                             const QByteArray& body, QObject* context, Events events) override {
    QNetworkRequest req(url);
    // Redirects stay on the request's origin (scheme, host and port): the headers, credentials among
    // them, are copied to every hop, so they must never reach another host, nor go from https to http.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    req.setMaximumRedirectsAllowed(5);
    for (const auto& [name, value] : headers) req.setRawHeader(name, value);  // later ones win

    // Qt silently sends GET, PUT and DELETE (its "idempotent" operations) again when a connection
    // drops; a custom verb it never repeats, so every attempt the server sees is one the caller's
    // retry rules chose. HEAD keeps Qt's own operation: the reply parser must know it has no body.
    const QByteArray verb = method.toUpper();
    QNetworkReply* reply = nullptr;
    if (verb == "HEAD")
      reply = manager_.head(req);
    else if (body.isEmpty())
      reply = manager_.sendCustomRequest(req, verb, static_cast<QIODevice*>(nullptr));
    else
      reply = manager_.sendCustomRequest(req, verb, body);

    auto state = std::make_shared<Reply>(Reply{reply, url, std::move(events)});
    QObject::connect(reply, &QNetworkReply::metaDataChanged, context, [state] { state->takeHead(); });
    QObject::connect(reply, &QNetworkReply::readyRead, context, [state] { state->takeBody(); });
    QObject::connect(reply, &QNetworkReply::finished, context, [state] { state->finish(); });
    return [context, guard = QPointer<QNetworkReply>(reply)] {
      if (QNetworkReply* r = guard.data()) {
        QObject::disconnect(r, nullptr, context, nullptr);
        r->abort();
        r->deleteLater();
      }
    };
  }

private:
  QNetworkAccessManager manager_;
};

class QtLoopbackListener : public LoopbackListener {
public:
  explicit QtLoopbackListener(Answer answer) : answer_(std::make_shared<Answer>(std::move(answer))) {
    QObject::connect(server_, &QTcpServer::newConnection, server_, [this] { accept(); });
  }
  // The server goes later: the listener may go while one of its connections' signals is being delivered.
  // Connections that read after it are cut off.
  ~QtLoopbackListener() override {
    *answer_ = nullptr;
    server_->close();
    server_->deleteLater();
  }

  bool listen(QString& error) {
    if (server_->listen(QHostAddress::LocalHost, 0)) return true;
    error = server_->errorString();
    return false;
  }
  quint16 port() const override { return server_->serverPort(); }
  void close() override { server_->close(); }

private:
  struct Connection {
    QByteArray received;
    bool answered = false;
  };

  void accept() {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
      auto connection = std::make_shared<Connection>();
      QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [answer = answer_, socket, connection] {
        // Once answered, what else the peer sends is read and let go: it is never kept.
        const QByteArray bytes = socket->readAll();
        if (connection->answered) return;
        connection->received += bytes;
        if (!*answer) return socket->abort();
        const Answer ask = *answer;  // the listener may go while it runs
        const std::optional<QByteArray> response = ask(connection->received);
        if (!response) return;
        connection->answered = true;
        // The socket leaves the server, which goes as soon as the sign-in ends: the page must still
        // reach the browser, and the socket deletes itself once the browser has it.
        socket->setParent(nullptr);
        socket->write(*response);
        socket->disconnectFromHost();
      });
    }
  }

  std::shared_ptr<Answer> answer_;
  QTcpServer* server_ = new QTcpServer;
};

class QtNetworkWatch : public NetworkWatch {
public:
  QtNetworkWatch(QNetworkInformation* info, std::function<void()> changed) : info_(info) {
    QObject::connect(info, &QNetworkInformation::reachabilityChanged, &context_, changed);
    QObject::connect(info, &QNetworkInformation::transportMediumChanged, &context_, changed);
  }
  QList<NetworkLink> links() const override {
    return info_ ? linksFor(info_->reachability(), info_->transportMedium()) : QList<NetworkLink>{NetworkLink::none};
  }

private:
  QPointer<QNetworkInformation> info_;
  QObject context_;
};

class QtNetworkModule : public QObject, public NetworkModule {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID VembaNetworkModule_iid)
  Q_INTERFACES(vemba::NetworkModule)

public:
  std::unique_ptr<HttpSession> newHttpSession() override { return std::make_unique<QtHttpSession>(); }

  std::unique_ptr<LoopbackListener> listenOnLoopback(LoopbackListener::Answer answer, QString& error) override {
    auto listener = std::make_unique<QtLoopbackListener>(std::move(answer));
    if (!listener->listen(error)) return nullptr;
    return listener;
  }

  std::unique_ptr<NetworkWatch> watchNetwork(std::function<void()> changed) override {
    if (!QNetworkInformation::instance())
      QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    QNetworkInformation* info = QNetworkInformation::instance();
    if (!info) return nullptr;
    return std::make_unique<QtNetworkWatch>(info, std::move(changed));
  }
};

}  // namespace
}  // namespace vemba

#include "qt_network_module.moc"
