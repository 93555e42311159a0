#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

#include "core/async/clock.h"
#include "core/network/http_client.h"

namespace vemba {

// One request under way, between a transport that feeds it (head, body chunks, end or failure) and the
// one coroutine that reads it (a whole response, or a stream). Both HttpClient implementations use it,
// so deadlines, cancel, close and the order of chunks and errors behave the same for real and fake.
//
// The reader and the stream hold it by shared_ptr; the client keeps a weak_ptr for close(). A reader
// resumes from the microtask queue, never from inside the transport signal or timer that fed it.
class HttpExchange {
public:
  struct Options {
    bool streamed = false;
    Duration headTimeout{0};  // none when not positive
    Duration bodyTimeout{0};  // whole-body deadline once the head is in; whole responses only
    QString peer;             // "host:port", for messages
    AbortSignal abort{};      // ends it at once; the reader gets Aborted
    qint64 maxBodyBytes = 0;  // see HttpRequest::maxBodyBytes; not positive: none
  };

  explicit HttpExchange(Options options);
  ~HttpExchange();
  HttpExchange(const HttpExchange&) = delete;
  HttpExchange& operator=(const HttpExchange&) = delete;

  // Transport side. Calls after the exchange has ended are ignored.
  void headArrived(int status, HttpHeaders headers);
  void bodyArrived(QByteArray chunk);
  void finish();
  // Ends it with an error; a stream's reader still gets the chunks that came before it.
  void fail(TransportError error);
  // Ends it at once (cancel, close): what was not read yet is dropped.
  void abort(TransportError error);
  // Called once when the exchange ends for any reason but finish(): the transport stops its work.
  void setOnAbort(std::function<void()> onAbort) { onAbort_ = std::move(onAbort); }
  // Receiver for the transport's signal connections: they go away with the exchange.
  QObject* context() { return &context_; }

  bool headIn() const { return headIn_; }
  // Ended by its abort signal (perhaps before the transport started: then send nothing).
  bool aborted() const { return aborted_; }
  bool done() const { return done_; }
  const QString& peer() const { return options_.peer; }

  // Reader side.
  static QCoro::Task<HttpResponse> response(std::shared_ptr<HttpExchange> exchange);
  static QCoro::Task<std::unique_ptr<HttpStream>> stream(std::shared_ptr<HttpExchange> exchange);

  static const QString closedMessage;     // "Connection closed"
  static const QString cancelledMessage;  // "Stream cancelled"

private:
  class Stream;
  auto sleep();
  void wake();
  static QCoro::Task<std::optional<QByteArray>> nextChunk(std::shared_ptr<HttpExchange> exchange, Duration pause);
  void end(TransportError error, bool discardUnread);
  void rethrowFailure() const;
  void refuseSize();

  Options options_;
  QObject context_;
  bool headIn_ = false;
  bool done_ = false;
  std::optional<TransportError> error_;
  int status_ = 0;
  HttpHeaders headers_;
  QList<QByteArray> chunks_;
  TimerHandle headTimer_;
  TimerHandle bodyTimer_;
  std::function<void()> onAbort_;
  std::coroutine_handle<> reader_;
  bool aborted_ = false;
  qint64 received_ = 0;                  // body bytes of a whole response so far
  qint64 buffered_ = 0;                  // body bytes waiting unread
  AbortRegistration abortRegistration_;  // last: unregistered before the rest goes
};

}  // namespace vemba
