#pragma once

#include <QList>

#include <memory>

#include "core/network/http_client.h"

namespace vemba {

class HttpExchange;
class HttpSession;

// HttpClient over QNetworkAccessManager, which lives in the network module (core/network/network_module.h):
// without it every request fails. Deadlines run on Clock. Redirects are followed only within
// the request's origin (a hop elsewhere fails with refusedRedirect); Qt never sends a request again on
// its own; bodies are capped (HttpRequest::maxBodyBytes). Every reply dies with the client;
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

  std::unique_ptr<HttpSession> session_;
  QList<std::weak_ptr<HttpExchange>> exchanges_;
};

}  // namespace vemba
