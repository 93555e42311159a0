#pragma once

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include <QCoro/QCoroTask>

#include "core/async/abort.h"

namespace vemba {

using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

// Case-insensitive look-up of a header value; empty when absent. When a name repeats, the last one
// counts: later headers override earlier ones, as when a request is sent.
QByteArray headerValue(const HttpHeaders& headers, QByteArrayView name);

struct HttpRequest {
  QByteArray method = "GET";
  QUrl url;
  HttpHeaders headers;
  QByteArray body;
  // Until the status line and headers have arrived. A deadline that is not positive means none.
  std::chrono::milliseconds headTimeout{30000};
  // For the whole body once the head is in (send only; a stream has no body deadline).
  std::chrono::milliseconds bodyTimeout{30000};
  // Stops the request at once (the connection is closed): the call, or a stream's pending read,
  // ends with Aborted. An already aborted signal sends nothing.
  AbortSignal abort{};
  // A whole response whose body would pass this many bytes fails with tooLarge as soon as the
  // declared length or the bytes received pass it; a stream fails so once this many bytes wait
  // unread. Not positive: no cap.
  qint64 maxBodyBytes = kDefaultMaxBodyBytes;
  static constexpr qint64 kDefaultMaxBodyBytes = 8 * 1024 * 1024;

  QByteArray header(QByteArrayView name) const { return headerValue(headers, name); }
};

struct HttpResponse {
  int status = 0;
  HttpHeaders headers;
  QByteArray body;

  QByteArray header(QByteArrayView name) const { return headerValue(headers, name); }
};

// tooLarge: the reply passed the request's body cap; refusedRedirect: a redirect to another origin
// (or from https to http) that was not followed.
enum class TransportErrorKind {
  timeout,
  connectionRefused,
  hostLookupFailed,
  networkUnreachable,
  tls,
  tooLarge,
  refusedRedirect,
  other
};

// A request that failed below HTTP: no usable response arrived.
class TransportError : public std::runtime_error {
public:
  TransportError(TransportErrorKind kind, const QString& message)
      : std::runtime_error(message.toStdString()), kind_(kind) {}
  TransportErrorKind kind() const { return kind_; }
  QString message() const { return QString::fromStdString(what()); }

private:
  TransportErrorKind kind_;
};

// An open response whose body is read chunk by chunk, in the boundaries the transport delivered. One
// read at a time. Chunks that arrived before a failure are read before the failure is thrown. The
// stream may outlive its client (its reads then fail with "Connection closed"); dropping it cancels.
class HttpStream {
public:
  virtual ~HttpStream() = default;
  virtual int status() const = 0;
  virtual const HttpHeaders& headers() const = 0;
  // The next chunk, or nullopt once the body is complete. Throws TransportError on failure or cancel.
  virtual QCoro::Task<std::optional<QByteArray>> next() = 0;
  // Like next(), but when no chunk comes within `pause` the stream is cancelled and the read fails
  // with a time-out.
  virtual QCoro::Task<std::optional<QByteArray>> nextWithin(std::chrono::milliseconds pause) = 0;
  // Aborts the body at once; a pending next() fails.
  virtual void cancel() = 0;
};

class HttpClient {
public:
  virtual ~HttpClient() = default;
  // The whole response. Throws TransportError, or Aborted once request.abort fired.
  virtual QCoro::Task<HttpResponse> send(HttpRequest request) = 0;
  // Resolves once the head has arrived (within request.headTimeout). Throws TransportError.
  virtual QCoro::Task<std::unique_ptr<HttpStream>> open(HttpRequest request) = 0;
  // Aborts everything under way at once; later requests still work.
  virtual void close() = 0;

  // A new client from the installed factory (tests install one that hands out fakes), else a
  // QtHttpClient. Code that needs "a fresh client" asks here rather than naming an implementation.
  static std::unique_ptr<HttpClient> create();
  // An empty factory restores the default.
  static void setFactory(std::function<std::unique_ptr<HttpClient>()> factory);
};

}  // namespace vemba
