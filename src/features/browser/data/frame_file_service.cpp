#include "features/browser/data/frame_file_service.h"

#include <stdexcept>

#include "core/async/clock.h"

namespace vemba {

namespace {

constexpr qint64 kMaxDrained = 1024 * 1024;

bool sameOrigin(const QUrl& a, const QUrl& b) {
  return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
         a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(-1) == b.port(-1);
}

}  // namespace

AuthedFrameFileService::AuthedFrameFileService(std::shared_ptr<HttpClient> http,
                                               std::shared_ptr<AuthTokenProvider> tokens, QUrl apiOrigin, int limit)
    : http_(std::move(http)), tokens_(std::move(tokens)), origin_(std::move(apiOrigin)), limit_(limit) {}

QCoro::Task<std::optional<QString>> AuthedFrameFileService::token(bool forceRefresh) {
  if (!tokens_) co_return std::nullopt;
  try {
    std::optional<QString> value = co_await tokens_->idToken(forceRefresh);
    if (value && value->isEmpty()) co_return std::nullopt;
    co_return value;
  } catch (...) {
    // A token source that fails counts as no token: the image goes out unsigned.
    co_return std::nullopt;
  }
}

QCoro::Task<std::unique_ptr<HttpStream>> AuthedFrameFileService::send(QUrl url, HttpHeaders headers,
                                                                      std::optional<QString> token) {
  HttpRequest request;
  request.url = url;
  request.headers = std::move(headers);
  request.headers.append({QByteArray("Accept"), kAccept.toByteArray()});
  if (token) request.headers.append({QByteArray("Authorization"), "Bearer " + token->toUtf8()});
  request.headTimeout = std::chrono::seconds(30);
  co_return co_await http_->open(std::move(request));
}

QCoro::Task<FrameFetch> AuthedFrameFileService::get(QString url, HttpHeaders headers) {
  const QUrl address(url);
  const bool ours = sameOrigin(address, origin_);
  std::optional<QString> first;
  // Not in a conditional expression: g++ 12 mishandles a co_await inside one.
  if (ours) first = co_await token(false);
  std::unique_ptr<HttpStream> reply = co_await send(address, headers, first);
  if (reply->status() == 401 && first) {
    const std::optional<QString> fresh = co_await token(true);
    if (fresh && *fresh != *first) {
      // The first body is read to its end before the second request, so its connection is done with;
      // a body that never ends is cut after 1 MiB.
      try {
        qint64 drained = 0;
        while (const std::optional<QByteArray> chunk = co_await reply->nextWithin(std::chrono::seconds(5))) {
          drained += chunk->size();
          if (drained > kMaxDrained) {
            reply->cancel();
            break;
          }
        }
      } catch (...) {
      }
      reply = co_await send(address, headers, fresh);
    }
  }
  FrameFetch fetch;
  fetch.receivedAt = Clock::current().now();
  fetch.reply = std::move(reply);
  co_return fetch;
}

QCoro::Task<FrameFetch> NoFetch::get(QString, HttpHeaders) {
  throw std::logic_error(kMessage);
  co_return FrameFetch{};
}

}  // namespace vemba
