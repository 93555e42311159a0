/*
 * Plays scripted HTTP replies over real loopback sockets. accept() wraps each socket in a
 * Connection, which buffers bytes until one whole request is in, has route() find the handler for
 * it, and then plays the returned reply step by step on timers. A reply marked holdOpen() parks
 * its connection after the last step, and from then on push(), endStreams() and dropStreams() act
 * on it. Everything runs from the event loop of the backend's thread, so a test that blocks that
 * loop also stops the server.
 */
#include "support/fake_backend.h"

#include <QTcpSocket>

#include <QTimer>
#include <cctype>

namespace vemba {

Json BackendRequest::json() const {
  return Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
}

// ---- BackendReply ----

BackendReply BackendReply::status(int status) {
  BackendReply r;
  r.status_ = status;
  return r;
}

BackendReply BackendReply::json(const Json& body, int status) {
  return text(status, QByteArray::fromStdString(body.dump()), "application/json; charset=utf-8");
}

BackendReply BackendReply::text(int status, QByteArray body, QByteArray contentType) {
  BackendReply r;
  r.status_ = status;
  r.header("Content-Type", std::move(contentType));
  if (!body.isEmpty()) r.write(std::move(body));
  return r;
}

BackendReply BackendReply::chunked(int status, QByteArray contentType) {
  BackendReply r;
  r.status_ = status;
  r.chunked_ = true;
  r.header("Content-Type", std::move(contentType));
  return r;
}

BackendReply BackendReply::eventStream() {
  BackendReply r = chunked(200, "text/event-stream");
  r.header("Cache-Control", "no-cache");
  return r;
}

// Skips both the generated head and the chunk framing, so the bytes must contain their own status
// line and headers if the client is to see any.
BackendReply BackendReply::raw(QByteArray bytes) {
  BackendReply r;
  r.raw_ = true;
  r.write(std::move(bytes));
  return r;
}

BackendReply& BackendReply::header(QByteArray name, QByteArray value) {
  headers_.append({std::move(name), std::move(value)});
  return *this;
}

BackendReply& BackendReply::headDelay(Duration delay) {
  headDelay_ = delay;
  return *this;
}

BackendReply& BackendReply::write(QByteArray bytes, Duration after) {
  steps_.append({after, std::move(bytes)});
  return *this;
}

BackendReply& BackendReply::event(QByteArray data, Duration after) { return write("data: " + data + "\n\n", after); }

BackendReply& BackendReply::dropConnection(Duration after) {
  drop_ = true;
  dropDelay_ = after;
  return *this;
}

BackendReply& BackendReply::holdOpen() {
  holdOpen_ = true;
  return *this;
}

// ---- one connection: parse one request, then play its reply ----

namespace {

QByteArray reasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
  }
}

// The size goes in hex, so 26 bytes are sent as "1a", the bytes and a line end. An empty array
// would come out as "0\r\n\r\n", the mark that ends a chunked body, which is why the callers skip
// empty writes.
QByteArray chunkOf(const QByteArray& bytes) { return QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n"; }

}  // namespace

// One accepted socket, going from reading to replying, perhaps to held, and then to closed. It
// never returns to reading, since a connection serves a single request. It deletes itself once the
// socket disconnects, so the backend refers to it through QPointer.
class FakeBackend::Connection : public QObject {
public:
  Connection(FakeBackend* backend, QTcpSocket* socket) : QObject(backend), backend_(backend), socket_(socket) {
    socket_->setParent(this);
    connect(socket_, &QTcpSocket::readyRead, this, &Connection::readRequest);
    connect(socket_, &QTcpSocket::disconnected, this, [this] {
      state_ = State::closed;
      deleteLater();
    });
  }

  bool replying() const { return state_ == State::replying || state_ == State::held; }
  bool held() const { return state_ == State::held; }

  void push(const QByteArray& bytes) {
    if (state_ == State::held && !bytes.isEmpty()) send(reply_.chunked_ ? chunkOf(bytes) : bytes);
  }
  void end() {
    if (state_ != State::held) return;
    if (reply_.chunked_) send("0\r\n\r\n");
    hangUp();
  }
  void drop() {
    if (state_ == State::held) hangUp();
  }

private:
  enum class State { reading, replying, held, closed };

  void readRequest() {
    // Bytes after the first request are drained and dropped, so they can't start a second reply
    // over the one being played.
    if (state_ != State::reading) {
      socket_->readAll();
      return;
    }
    buffer_ += socket_->readAll();
    // HTTP methods are written in capitals, so the first byte is enough to tell. The cast matters
    // because isupper() is undefined for negative char values.
    if (!buffer_.isEmpty() && !std::isupper(static_cast<unsigned char>(buffer_[0]))) {
      // Not HTTP at all (a TLS hello, say): say so in plain HTTP and hang up.
      state_ = State::replying;
      play(BackendReply::raw("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
      return;
    }
    const auto headEnd = buffer_.indexOf("\r\n\r\n");
    if (headEnd < 0) return;
    // Splitting at the line feed leaves a carriage return at the end of each line, which the
    // trimmed() calls take off.
    const QList<QByteArray> lines = buffer_.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() < 2) {
      play(BackendReply::text(400, "bad request line"));
      return;
    }
    BackendRequest request;
    request.method = requestLine[0];
    const QUrl url = QUrl::fromEncoded("http://127.0.0.1" + requestLine[1]);
    request.path = url.path();
    request.encodedPath = url.path(QUrl::FullyEncoded);
    request.query = QUrlQuery(url);
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const QByteArray line = lines[i].trimmed();
      const auto colon = line.indexOf(':');
      if (colon > 0) request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    // A missing header converts to 0, so such a request counts as complete when its head ends.
    const qsizetype length = request.header("Content-Length").toLongLong();
    // Nothing has been consumed yet, so the next readyRead parses the head again from the start.
    // With the head ending at 100 and a length of 10, the request is complete at 114 bytes.
    if (buffer_.size() - (headEnd + 4) < length) return;  // body still arriving
    request.body = buffer_.mid(headEnd + 4, length);
    state_ = State::replying;
    request.atMs = backend_->started_.elapsed();
    // Recorded before routing, so a handler already finds its own request in requests().
    backend_->requests_.append(request);
    play(backend_->route(request));
  }

  void play(BackendReply reply) {
    state_ = State::replying;
    reply_ = std::move(reply);
    later(reply_.headDelay_, [this] {
      if (!reply_.raw_) send(head());
      step(0);
    });
  }

  QByteArray head() const {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply_.status_) + ' ' + reasonPhrase(reply_.status_) + "\r\n";
    for (const auto& [name, value] : reply_.headers_) out += name + ": " + value + "\r\n";
    if (reply_.chunked_) {
      // A Content-Length set through header() wins over the computed one, so a test can declare a
      // length that differs from the body. Statuses 204 and 304 carry no body and get none.
      out += "Transfer-Encoding: chunked\r\n";
    } else if (headerValue(reply_.headers_, "Content-Length").isNull() && reply_.status_ != 204 &&
               reply_.status_ != 304) {
      qsizetype total = 0;
      // Later steps are counted before they are sent: "01234" followed by a delayed "56789"
      // declares 10 at once, and the client waits for the second half.
      for (const auto& s : reply_.steps_) total += s.bytes.size();
      out += "Content-Length: " + QByteArray::number(total) + "\r\n";
    }
    out += "Connection: close\r\n\r\n";
    return out;
  }

  // Each step starts the next when it is done, so delays add up one after another instead of all
  // counting from the start of the reply.
  void step(qsizetype index) {
    if (index < reply_.steps_.size()) {
      const auto& s = reply_.steps_[index];
      later(s.delay, [this, index] {
        const QByteArray& bytes = reply_.steps_[index].bytes;
        if (!bytes.isEmpty()) send(reply_.chunked_ && !reply_.raw_ ? chunkOf(bytes) : bytes);
        step(index + 1);
      });
      return;
    }
    // A drop wins over holdOpen() when both are set. It sends no closing chunk, so the client can
    // tell a chunked body was cut short.
    if (reply_.drop_) {
      later(reply_.dropDelay_, [this] { hangUp(); });
    } else if (reply_.holdOpen_) {
      state_ = State::held;
    } else {
      if (reply_.chunked_ && !reply_.raw_) send("0\r\n\r\n");
      hangUp();
    }
  }

  // Without a delay the function runs inside this call, so undelayed steps go out in one go. The
  // timer is bound to this object and dies with it; the state check covers the time between
  // closing and deletion.
  void later(std::chrono::milliseconds delay, std::function<void()> fn) {
    if (delay.count() <= 0) {
      fn();
      return;
    }
    QTimer::singleShot(delay, this, [this, fn = std::move(fn)] {
      if (state_ != State::closed) fn();
    });
  }

  void send(const QByteArray& bytes) {
    socket_->write(bytes);
    socket_->flush();
  }

  // Closes after what was written has gone out: mid-body this is a dropped connection for the client.
  void hangUp() {
    state_ = State::closed;
    socket_->disconnectFromHost();
  }

  FakeBackend* backend_;
  QTcpSocket* socket_;
  State state_ = State::reading;
  QByteArray buffer_;
  BackendReply reply_;
};

// ---- FakeBackend ----

FakeBackend::FakeBackend(quint16 port) {
  started_.start();
  connect(&server_, &QTcpServer::newConnection, this, &FakeBackend::accept);
  if (!server_.listen(QHostAddress::LocalHost, port))
    qFatal("FakeBackend cannot listen on 127.0.0.1:%u: %s", unsigned(port), qPrintable(server_.errorString()));
}

// The connections are children of the backend and would otherwise be deleted by the QObject base,
// after the members they refer to are gone. Pointers to finished connections are null, and
// deleting null does nothing.
FakeBackend::~FakeBackend() {
  server_.close();
  for (const auto& c : connections_) delete c.data();
}

quint16 FakeBackend::port() const { return server_.serverPort(); }

QUrl FakeBackend::url(const QString& pathAndQuery) const {
  return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(pathAndQuery));
}

void FakeBackend::on(const QByteArray& method, const QString& path, Handler handler) {
  routes_.insert(method + ' ' + path.toUtf8(), std::move(handler));
}

void FakeBackend::on(const QByteArray& method, const QString& path, BackendReply reply) {
  on(method, path, [reply](const BackendRequest&) { return reply; });
}

void FakeBackend::on(const QByteArray& method, const QString& path, QList<BackendReply> replies) {
  // The counter is shared because copies of a std::function copy its captures, and each copy would
  // otherwise count by itself.
  auto next = std::make_shared<qsizetype>(0);
  on(method, path, [replies, next](const BackendRequest&) {
    // Two replies are given as index 0, 1, 1 and so on. An empty list gives index -1, for which
    // value() falls back to the 500.
    const qsizetype i = std::min(*next, replies.size() - 1);
    ++*next;
    return replies.value(i, BackendReply::status(500));
  });
}

QList<BackendRequest> FakeBackend::requestsTo(const QByteArray& method, const QString& path) const {
  QList<BackendRequest> out;
  for (const auto& r : requests_) {
    if (r.method == method && r.path == path) out.append(r);
  }
  return out;
}

int FakeBackend::openConnections() const {
  int n = 0;
  for (const auto& c : connections_) n += c && c->replying() ? 1 : 0;
  return n;
}

void FakeBackend::push(const QByteArray& bytes) {
  for (const auto& c : connections_) {
    if (c) c->push(bytes);
  }
}

void FakeBackend::endStreams() {
  for (const auto& c : connections_) {
    if (c) c->end();
  }
}

void FakeBackend::dropStreams() {
  for (const auto& c : connections_) {
    if (c) c->drop();
  }
}

void FakeBackend::accept() {
  // Finished connections leave null pointers behind, which are cleared here when the next client
  // connects.
  connections_.removeIf([](const QPointer<Connection>& c) { return c.isNull(); });
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    ++accepted_;
    connections_.append(new Connection(this, socket));
  }
}

BackendReply FakeBackend::route(const BackendRequest& request) {
  auto it = routes_.constFind(request.method + ' ' + request.path.toUtf8());
  if (it == routes_.constEnd()) {
    const QByteArray head = request.method + ' ';
    for (auto r = routes_.constBegin(); r != routes_.constEnd(); ++r) {
      const QByteArray& key = r.key();
      if (key.endsWith('*') && key.startsWith(head) &&
          request.path.toUtf8().startsWith(key.mid(head.size(), key.size() - head.size() - 1))) {
        it = r;
        break;
      }
    }
  }
  if (it == routes_.constEnd()) {
    return BackendReply::json({{"error", {{"code", "not_found"}, {"message", "No route for this request"}}}}, 404);
  }
  return (*it)(request);
}

}  // namespace vemba
#include "moc_fake_backend.cpp"
