/*
 * Looks up headers and makes clients, through a replaceable process-wide factory or, when none is
 * set, as a QtHttpClient.
 */
#include "core/network/http_client.h"

#include "core/network/qt_http_client.h"

namespace vemba {
namespace {

// Held in a function-local static, so it exists by its first use whatever the order of static
// initialisation.
std::function<std::unique_ptr<HttpClient>()>& factory() {
  static std::function<std::unique_ptr<HttpClient>()> f;
  return f;
}

}  // namespace

QByteArray headerValue(const HttpHeaders& headers, QByteArrayView name) {
  for (auto it = headers.crbegin(); it != headers.crend(); ++it) {
    if (it->first.compare(name, Qt::CaseInsensitive) == 0) return it->second;
  }
  return {};
}

std::unique_ptr<HttpClient> HttpClient::create() {
  if (auto& f = factory()) return f();
  return std::make_unique<QtHttpClient>();
}

void HttpClient::setFactory(std::function<std::unique_ptr<HttpClient>()> f) { factory() = std::move(f); }

}  // namespace vemba
