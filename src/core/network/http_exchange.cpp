/*
 * Turns a transport's callbacks into state that one coroutine can wait on. The transport pushes in
 * a head, chunks and an ending; the reader tests that state in a loop, sleeps when there is
 * nothing for it, and is woken through a microtask when something changes. The first ending wins:
 * it sets done_, and later reports return early. No mutex guards the state, so transport, timers
 * and reader have to share one thread.
 */
#include "core/network/http_exchange.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "core/async/scheduler.h"

namespace vemba {

const QString HttpExchange::closedMessage = QStringLiteral("Connection closed");
const QString HttpExchange::cancelledMessage = QStringLiteral("Stream cancelled");

class HttpExchange::Stream : public HttpStream {
public:
  explicit Stream(std::shared_ptr<HttpExchange> exchange) : exchange_(std::move(exchange)) {}
  ~Stream() override { cancel(); }

  int status() const override { return exchange_->status_; }
  const HttpHeaders& headers() const override { return exchange_->headers_; }
  // The read holds the exchange, not the stream: the stream may be dropped while a read waits.
  QCoro::Task<std::optional<QByteArray>> next() override { return nextChunk(exchange_, Duration{0}); }
  QCoro::Task<std::optional<QByteArray>> nextWithin(Duration pause) override {
    // At least 1 ms, because nextChunk takes zero as no limit: a pause of 0 or -5 becomes 1.
    return nextChunk(exchange_, std::max(pause, Duration{1}));
  }
  void cancel() override { exchange_->abort(TransportError(TransportErrorKind::other, cancelledMessage)); }

private:
  std::shared_ptr<HttpExchange> exchange_;
};

HttpExchange::HttpExchange(Options options) : options_(std::move(options)) {
  if (options_.headTimeout.count() > 0) {
    headTimer_ = Clock::current().startTimer(options_.headTimeout, [this] {
      fail(TransportError(TransportErrorKind::timeout,
                          QStringLiteral("Timed out waiting for the response from %1").arg(options_.peer)));
    });
  }
  // A signal that has already fired ends the exchange right here, before there is a transport to
  // stop. The done_ test keeps a late signal from turning a finished response into Aborted, since
  // rethrowFailure looks at aborted_ first.
  abortRegistration_ = options_.abort.onAbort([this] {
    if (done_) return;
    aborted_ = true;
    abort(TransportError(TransportErrorKind::other, QStringLiteral("Cancelled")));
  });
}

HttpExchange::~HttpExchange() {
  // The timers and the registration hold a bare this, so they go first. An exchange dropped before
  // its end still stops its transport, but wakes nobody: a waiting reader would own a reference.
  abortRegistration_.reset();
  headTimer_.cancel();
  bodyTimer_.cancel();
  if (!done_) {
    done_ = true;
    if (auto abort = std::exchange(onAbort_, nullptr)) abort();
  }
}

void HttpExchange::headArrived(int status, HttpHeaders headers) {
  if (done_ || headIn_) return;
  headIn_ = true;
  status_ = status;
  headers_ = std::move(headers);
  headTimer_.cancel();
  if (options_.maxBodyBytes > 0 && !options_.streamed) {
    bool declared = false;
    // A missing or malformed length leaves declared false, and the cap is then enforced by
    // bodyArrived alone. A length equal to the cap passes.
    const qint64 length = headerValue(headers_, "Content-Length").trimmed().toLongLong(&declared);
    if (declared && length > options_.maxBodyBytes) {
      refuseSize();
      return;
    }
  }
  if (!options_.streamed && options_.bodyTimeout.count() > 0) {
    bodyTimer_ = Clock::current().startTimer(options_.bodyTimeout, [this] {
      fail(TransportError(TransportErrorKind::timeout,
                          QStringLiteral("Timed out reading the response body from %1").arg(options_.peer)));
    });
  }
  wake();
}

void HttpExchange::bodyArrived(QByteArray chunk) {
  if (done_ || chunk.isEmpty()) return;
  // A stream is measured by what waits unread, a whole response by its total. With a cap of 100, a
  // stream given 60 bytes, read, then given 60 more stands at 60 and goes on; a whole response
  // stands at 120 and is refused.
  received_ += chunk.size();
  buffered_ += chunk.size();
  // Refused as it passes the cap: nothing more is read or kept.
  if (options_.maxBodyBytes > 0 && (options_.streamed ? buffered_ : received_) > options_.maxBodyBytes) {
    refuseSize();
    return;
  }
  chunks_.append(std::move(chunk));
  wake();
}

void HttpExchange::finish() {
  if (done_) return;
  if (!headIn_) {
    fail(TransportError(TransportErrorKind::other, QStringLiteral("No HTTP response from %1").arg(options_.peer)));
    return;
  }
  done_ = true;
  headTimer_.cancel();
  bodyTimer_.cancel();
  // Dropped without being called: the transport has ended by itself and has nothing left to stop.
  onAbort_ = nullptr;
  wake();
}

void HttpExchange::fail(TransportError error) { end(std::move(error), false); }

void HttpExchange::refuseSize() {
  end(TransportError(
          TransportErrorKind::tooLarge,
          QStringLiteral("The reply from %1 is larger than %2 bytes").arg(options_.peer).arg(options_.maxBodyBytes)),
      true);
}

void HttpExchange::abort(TransportError error) { end(std::move(error), true); }

void HttpExchange::end(TransportError error, bool discardUnread) {
  if (done_) return;
  done_ = true;
  error_ = std::move(error);
  if (discardUnread) chunks_.clear();
  headTimer_.cancel();
  bodyTimer_.cancel();
  // Taken out before the call so it runs once. Should the transport report back from inside it,
  // done_ is already set and that report is ignored.
  if (auto abort = std::exchange(onAbort_, nullptr)) abort();
  wake();
}

// Always suspends, so callers test their condition before sleeping and again after each wake,
// which says only that something changed.
auto HttpExchange::sleep() {
  struct Awaiter {
    HttpExchange* exchange;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) noexcept { exchange->reader_ = h; }
    void await_resume() const noexcept {}
  };
  if (reader_) throw std::logic_error("HttpExchange: one reader at a time");
  return Awaiter{this};
}

void HttpExchange::wake() {
  if (!reader_) return;
  // Cleared before the resume is queued: a second wake ahead of the microtask finds no reader, and
  // the coroutine is not resumed twice.
  auto h = std::exchange(reader_, nullptr);
  Scheduler::microtask([h] { h.resume(); });
}

void HttpExchange::rethrowFailure() const {
  if (aborted_) throw Aborted();
  if (error_) throw *error_;
}

// Taking the pointer by value keeps the exchange alive in the coroutine while it waits. Head and
// chunk wakes only go round the loop; an error throws away the partial body.
QCoro::Task<HttpResponse> HttpExchange::response(std::shared_ptr<HttpExchange> ex) {
  while (!ex->done_) co_await ex->sleep();
  ex->rethrowFailure();
  co_return HttpResponse{ex->status_, ex->headers_, ex->chunks_.join()};
}

QCoro::Task<std::unique_ptr<HttpStream>> HttpExchange::stream(std::shared_ptr<HttpExchange> ex) {
  while (!ex->headIn_ && !ex->done_) co_await ex->sleep();
  // Once the head is in it is a stream, even if the body broke meanwhile: its reader hears of that.
  if (!ex->headIn_) ex->rethrowFailure();
  co_return std::make_unique<Stream>(std::move(ex));
}

// Chunks that came before a failure are still handed out; the failure comes after them.
QCoro::Task<std::optional<QByteArray>> HttpExchange::nextChunk(std::shared_ptr<HttpExchange> ex, Duration pause) {
  TimerHandle pauseTimer;
  // Only a read that has to wait gets a timer; a chunk at hand or an ended exchange is answered
  // without one.
  if (pause.count() > 0 && ex->chunks_.isEmpty() && !ex->done_) {
    std::weak_ptr<HttpExchange> weak = ex;
    pauseTimer = Clock::current().startTimer(pause, [weak, pause] {
      if (auto x = weak.lock()) {
        x->abort(TransportError(TransportErrorKind::timeout,
                                QStringLiteral("No data from %1 for %2 ms").arg(x->peer()).arg(pause.count())));
      }
    });
  }
  // Stops the timer on every way out, throws included. Left running, it would abort the stream
  // later although data had come in time.
  struct CancelOnExit {
    TimerHandle& timer;
    ~CancelOnExit() { timer.cancel(); }
  } cancelOnExit{pauseTimer};
  while (ex->chunks_.isEmpty() && !ex->done_) co_await ex->sleep();
  if (!ex->chunks_.isEmpty()) {
    QByteArray chunk = ex->chunks_.takeFirst();
    ex->buffered_ -= chunk.size();
    co_return chunk;
  }
  ex->rethrowFailure();
  co_return std::nullopt;
}

}  // namespace vemba
