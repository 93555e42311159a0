#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QUrl>
#include <QUrlQuery>

#include <chrono>
#include <functional>
#include <optional>

#include "core/network/http_client.h"
#include "core/utils/json.h"

namespace vemba {

// One request as the server parsed it.
struct BackendRequest {
  QByteArray method;
  QString path;
  QString encodedPath;  // as written on the request line ("%2F" kept)
  QUrlQuery query;
  HttpHeaders headers;
  QByteArray body;
  qint64 atMs = 0;  // when it arrived, in real milliseconds since the backend started

  QByteArray header(QByteArrayView name) const { return headerValue(headers, name); }
  // The body parsed as JSON; a discarded value when it is not JSON.
  Json json() const;
};

// What the server writes back, step by step over real time. Built fluently:
//   BackendReply::json({{"ok", true}})
//   BackendReply::text(200, "01234").write("56789", 2s)          // a fixed-length body that pauses midway
//   BackendReply::eventStream().event("{}").event("{}", 20ms).holdOpen()
//   BackendReply::chunked().write("abc").dropConnection(10ms)
class BackendReply {
public:
  using Duration = std::chrono::milliseconds;

  static BackendReply status(int status);
  static BackendReply json(const Json& body, int status = 200);
  static BackendReply text(int status, QByteArray body, QByteArray contentType = "text/plain; charset=utf-8");
  // Transfer-Encoding: chunked; every write() is one chunk on the wire.
  static BackendReply chunked(int status = 200, QByteArray contentType = "application/octet-stream");
  static BackendReply eventStream();
  // Bytes written exactly as given (a malformed or hand-made response), then the connection is closed.
  static BackendReply raw(QByteArray bytes);

  BackendReply& header(QByteArray name, QByteArray value);
  // Waits this long before anything, the status line included, is written.
  BackendReply& headDelay(Duration delay);
  // Appends body bytes written `after` the previous step. In fixed-length replies the declared length
  // covers every write, so a pause between writes is a pause mid-body.
  BackendReply& write(QByteArray bytes, Duration after = Duration{0});
  // A server-sent event frame: "data: <data>\n\n".
  BackendReply& event(QByteArray data, Duration after = Duration{0});
  // Aborts the connection `after` the previous step instead of finishing the body.
  BackendReply& dropConnection(Duration after = Duration{0});
  // Keeps the body open after the last write until the test pushes, ends or drops it on the backend.
  BackendReply& holdOpen();

private:
  friend class FakeBackend;
  struct Step {
    Duration delay{0};
    QByteArray bytes;
  };

  int status_ = 200;
  HttpHeaders headers_;
  Duration headDelay_{0};
  QList<Step> steps_;
  bool chunked_ = false;
  bool raw_ = false;
  bool drop_ = false;
  Duration dropDelay_{0};
  bool holdOpen_ = false;
};

// A real HTTP/1.1 server on 127.0.0.1 (ephemeral port) for tests of the real transport and of the whole
// app. One request per connection (Connection: close). Runs on real time through QTimer: keep delays short.
class FakeBackend : public QObject {
  Q_OBJECT

public:
  using Handler = std::function<BackendReply(const BackendRequest&)>;

  // On a free port, or on `port` (the local back-end program's fixed address).
  explicit FakeBackend(quint16 port = 0);
  ~FakeBackend() override;

  quint16 port() const;
  // The address of a path on this server; "/v1/me?x=1" keeps its query.
  QUrl url(const QString& pathAndQuery = QStringLiteral("/")) const;

  // Routes by method and path (without query). A later route for the same pair replaces the earlier one.
  // A path ending in "*" takes every path that begins with what precedes it (exact routes win).
  // Unrouted requests get 404 with a JSON error body.
  void on(const QByteArray& method, const QString& path, Handler handler);
  void on(const QByteArray& method, const QString& path, BackendReply reply);
  // Replies in turn for repeated requests; the last one repeats.
  void on(const QByteArray& method, const QString& path, QList<BackendReply> replies);

  const QList<BackendRequest>& requests() const { return requests_; }
  QList<BackendRequest> requestsTo(const QByteArray& method, const QString& path) const;

  // Connections with a reply still being written (held-open streams included).
  int openConnections() const;
  // Every connection taken, whether or not a request could be read from it (a TLS greeting cannot).
  int acceptedConnections() const { return accepted_; }
  // Writes to, ends or aborts every held-open stream that has finished its scripted steps.
  void push(const QByteArray& bytes);
  void pushEvent(const QByteArray& data) { push("data: " + data + "\n\n"); }
  void endStreams();
  void dropStreams();

private:
  class Connection;
  friend class Connection;

  void accept();
  BackendReply route(const BackendRequest& request);

  QTcpServer server_;
  QElapsedTimer started_;
  QHash<QByteArray, Handler> routes_;
  QList<BackendRequest> requests_;
  QList<QPointer<Connection>> connections_;
  int accepted_ = 0;
};

}  // namespace vemba
