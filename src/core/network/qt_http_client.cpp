/*
 * Sends requests through a session of the network module and feeds each reply into an HttpExchange
 * that the caller's coroutine reads. Both kinds of request go through start() and differ in the
 * streamed flag and the reader they return. The client keeps only weak references to its
 * exchanges, enough for close() to end those still running without keeping them alive.
 */
#include "core/network/qt_http_client.h"

#include "core/network/http_exchange.h"
#include "core/network/network_module.h"

namespace vemba {
namespace {

QString peerOf(const QUrl& url) {
  // QUrl gives -1 when the URL names no port; the host then stands alone in messages.
  return url.port() < 0 ? url.host() : QStringLiteral("%1:%2").arg(url.host()).arg(url.port());
}

}  // namespace

QtHttpClient::QtHttpClient() = default;

QtHttpClient::~QtHttpClient() {
  // Ends the exchanges while the session that their abort functions came from still exists.
  close();
  session_.reset();
}

QCoro::Task<HttpResponse> QtHttpClient::send(HttpRequest request) {
  return HttpExchange::response(start(request, false));
}

QCoro::Task<std::unique_ptr<HttpStream>> QtHttpClient::open(HttpRequest request) {
  return HttpExchange::stream(start(request, true));
}

void QtHttpClient::close() {
  // The list is emptied before the walk, so a request started during an abort joins a new list.
  for (const auto& weak : std::exchange(exchanges_, {})) {
    if (auto ex = weak.lock()) ex->abort(TransportError(TransportErrorKind::other, HttpExchange::closedMessage));
  }
}

std::shared_ptr<HttpExchange> QtHttpClient::start(const HttpRequest& request, bool streamed) {
  // Ended exchanges are swept out here, or the list would grow with each request.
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

  auto ex = std::make_shared<HttpExchange>(HttpExchange::Options{
      .streamed = streamed,
      .headTimeout = request.headTimeout,
      .bodyTimeout = request.bodyTimeout,
      .peer = peerOf(request.url),
      .abort = request.abort,
      .maxBodyBytes = request.maxBodyBytes,
  });

  // Made at the first request: start-up makes its clients before the first frame, and sends nothing then.
  if (!session_) {
    QString error;
    if (NetworkModule* module = networkModule(&error)) {
      session_ = module->newHttpSession();
    } else {
      // The failure is kept in the exchange and thrown to whoever awaits it. With session_ still
      // null, the next request asks for the module again.
      ex->fail(TransportError(TransportErrorKind::other,
                              QStringLiteral("Cannot send to %1: %2").arg(peerOf(request.url), error)));
      return ex;
    }
  }
  exchanges_.append(ex);

  // A shared_ptr in these callbacks would let the reply keep its own exchange alive after the
  // reader had dropped it.
  HttpExchange* raw = ex.get();  // the reply reports while the exchange's context lives
  raw->setOnAbort(session_->send(
      request.url, request.method, request.headers, request.body, raw->context(),
      HttpSession::Events{
          .head = [raw](int status, HttpHeaders headers) { raw->headArrived(status, std::move(headers)); },
          .body = [raw](QByteArray chunk) { raw->bodyArrived(std::move(chunk)); },
          .finished = [raw] { raw->finish(); },
          .failed = [raw](TransportErrorKind kind,
                          const QString& message) { raw->fail(TransportError(kind, message)); },
      }));
  return ex;
}

}  // namespace vemba
