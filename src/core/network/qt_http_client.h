#pragma once

#include <QList>

#include <memory>

#include "core/network/http_client.h"

class QNetworkAccessManager;

namespace vemba {

class HttpExchange;

// HttpClient over QNetworkAccessManager. Deadlines run on Clock. Redirects are followed as a browser
// would, except from https to http (Qt's NoLessSafeRedirectPolicy). Every reply dies with the client;
// tasks and streams still waiting when it goes fail with "Connection closed".
class QtHttpClient : public HttpClient {
public:
  QtHttpClient();
  ~QtHttpClient() override;
  QtHttpClient(const QtHttpClient&) = delete;
  QtHttpClient& operator=(const QtHttpClient&) = delete;

  QCoro::Task<HttpResponse> send(HttpRequest request) override;
  QCoro::Task<std::unique_ptr<HttpStream>> open(HttpRequest request) override;
  void close() override;

private:
  std::shared_ptr<HttpExchange> start(const HttpRequest& request, bool streamed);

  std::unique_ptr<QNetworkAccessManager> manager_;
  QList<std::weak_ptr<HttpExchange>> exchanges_;
};

}  // namespace vemba
