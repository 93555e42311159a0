#include "core/network/capped_download.h"

#include "core/async/clock.h"
#include "core/network/download_refused.h"

namespace vemba {
namespace {

const QString kCouldNotOpen = QStringLiteral("Couldn't open this file");
const QString kTooLarge = QStringLiteral("Too large to open here");

// The next chunk, or a time-out when the stream stays silent for `timeout`: the timer cancels the
// stream, whose pending next() then fails.
QCoro::Task<std::optional<QByteArray>> nextWithin(HttpStream& stream, std::chrono::milliseconds timeout) {
  auto timedOut = std::make_shared<bool>(false);
  HttpStream* target = &stream;
  TimerHandle timer = Clock::current().startTimer(timeout, [timedOut, target] {
    *timedOut = true;
    target->cancel();
  });
  std::exception_ptr failure;
  std::optional<QByteArray> chunk;
  try {
    chunk = co_await stream.next();
  } catch (...) {
    failure = std::current_exception();
  }
  timer.cancel();
  if (*timedOut)
    throw TransportError(TransportErrorKind::timeout,
                         QStringLiteral("No data for %1 ms").arg(static_cast<qint64>(timeout.count())));
  if (failure) std::rethrow_exception(failure);
  co_return chunk;
}

QCoro::Task<QByteArray> download(std::shared_ptr<HttpClient> http, QUrl url, qint64 most,
                                 std::chrono::milliseconds timeout) {
  HttpRequest request;
  request.method = "GET";
  request.url = std::move(url);
  request.headTimeout = timeout;
  // The transport's own cap (what may wait unread) is the file's: at its default, a fast sender of a
  // file past 8 MiB was cut off before the reads below could take it.
  request.maxBodyBytes = most + 1;
  std::unique_ptr<HttpStream> stream = co_await http->open(std::move(request));

  // An absent or unreadable length counts as 0; the bytes that arrive are counted anyway.
  const qint64 declared = headerValue(stream->headers(), "content-length").trimmed().toLongLong();
  if (stream->status() != 200 || declared > most) {
    stream->cancel();
    throw DownloadRefused(kCouldNotOpen);
  }

  QByteArray bytes;
  std::exception_ptr failure;
  try {
    for (;;) {
      std::optional<QByteArray> chunk = co_await nextWithin(*stream, timeout);
      if (!chunk) break;
      bytes += *chunk;
      if (bytes.size() > most) throw DownloadRefused(kTooLarge);
    }
  } catch (const TransportError& e) {
    // More waiting unread than the whole file may hold: the body is longer than `most`.
    failure = e.kind() == TransportErrorKind::tooLarge ? std::make_exception_ptr(DownloadRefused(kTooLarge))
                                                        : std::current_exception();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    stream->cancel();
    std::rethrow_exception(failure);
  }
  co_return bytes;
}

}  // namespace

QCoro::Task<QByteArray> CappedDownload::operator()(QUrl url, qint64 most, std::chrono::milliseconds timeout) const {
  return download(http_, std::move(url), most, timeout);
}

}  // namespace vemba
