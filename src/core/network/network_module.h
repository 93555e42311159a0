#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtPlugin>

#include <functional>
#include <memory>
#include <optional>

#include "core/network/http_client.h"
#include "core/platform/connectivity.h"

namespace vemba {

// Qt Network as the app uses it, in Qt Core types only. It lives in a module of its own (host/net,
// libvemba_net.so) loaded at its first use: nothing goes over the network before the first frame, so
// start-up neither loads Qt Network and the libraries under it (Kerberos, the resolver, TLS) nor binds
// their symbols.

// One QNetworkAccessManager: its connections are kept between requests.
class HttpSession {
public:
  // What a reply reports, in the order it comes: its head once (after any redirect it followed), its
  // body in chunks, then one of `finished` or `failed`.
  struct Events {
    std::function<void(int status, HttpHeaders headers)> head;
    std::function<void(QByteArray chunk)> body;
    std::function<void()> finished;
    std::function<void(TransportErrorKind kind, const QString& message)> failed;
  };

  virtual ~HttpSession() = default;

  // Sends the request; its reply reports while `context` lives. Redirects stay on the request's origin
  // and Qt never sends it again on its own. The function returned aborts it without a report.
  virtual std::function<void()> send(const QUrl& url, const QByteArray& method, const HttpHeaders& headers,
                                     const QByteArray& body, QObject* context, Events events) = 0;
};

// A listener on 127.0.0.1 at a port the system picks, for a browser's one redirect.
class LoopbackListener {
public:
  // Given all that a connection has sent so far: the response to write before closing it, or nothing to
  // wait for more.
  using Answer = std::function<std::optional<QByteArray>(const QByteArray& received)>;

  virtual ~LoopbackListener() = default;
  virtual quint16 port() const = 0;
  // Stops taking connections; answers already written still reach their peers.
  virtual void close() = 0;
};

// The system's network information backend (NetworkManager on Linux).
class NetworkWatch {
public:
  virtual ~NetworkWatch() = default;
  virtual QList<NetworkLink> links() const = 0;
};

// The module's root object.
class NetworkModule {
public:
  virtual ~NetworkModule() = default;
  virtual std::unique_ptr<HttpSession> newHttpSession() = 0;
  // Null, with `error` set, when it cannot listen.
  virtual std::unique_ptr<LoopbackListener> listenOnLoopback(LoopbackListener::Answer answer, QString& error) = 0;
  // Loads the backend; null when the system has none. `changed` is called whenever its links may have.
  virtual std::unique_ptr<NetworkWatch> watchNetwork(std::function<void()> changed) = 0;
};

// The module, loaded at the first call from `<program folder>/../<libdir>/vemba/` and kept for the rest
// of the process. Null, with `error` (if given) saying why, when it is missing or does not load.
NetworkModule* networkModule(QString* error = nullptr);
// The module in `file`, loaded for the rest of the process; null, with `error` saying why, when it is not one.
NetworkModule* loadNetworkModule(const QString& file, QString& error);

}  // namespace vemba

#define VembaNetworkModule_iid "app.vemba.NetworkModule/1"
Q_DECLARE_INTERFACE(vemba::NetworkModule, VembaNetworkModule_iid)
