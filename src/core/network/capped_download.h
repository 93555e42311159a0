#pragma once

#include <QByteArray>
#include <QUrl>

#include <chrono>
#include <memory>

#include <QCoro/QCoroTask>

#include "core/network/http_client.h"

namespace vemba {

// Fetches an outside file (no token, no capability header) and refuses anything larger than `most`
// bytes, by its declared length or by what actually arrives. Fails with DownloadRefused, or with a
// TransportError for a broken or stalled transfer (a pause over `timeout` between chunks).
class CappedDownload {
public:
  explicit CappedDownload(std::shared_ptr<HttpClient> http) : http_(std::move(http)) {}

  QCoro::Task<QByteArray> operator()(QUrl url, qint64 most,
                                     std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;

private:
  std::shared_ptr<HttpClient> http_;
};

}  // namespace vemba
