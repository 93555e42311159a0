#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <QCoro/QCoroTask>

#include "core/network/auth_token_provider.h"
#include "core/network/http_client.h"
#include "core/network/session_rejection.h"
#include "core/utils/json.h"

namespace vemba {

// Query parameters in the order they are written into the address.
using ApiQuery = QList<std::pair<QString, QString>>;

// Options of one ApiClient::send, built by chaining:
//   co_await api.send("POST", path, ApiSendOptions().withBody(std::move(body)).withDeadline(5s));
// Deliberately not an aggregate: g++ 12 destroys a braced aggregate temporary that is an argument of
// a call inside co_await twice (`co_await api.send(m, p, {.body = ...})` is a use-after-free), so
// that form must not compile. See docs/architecture.md, "Coroutines".
class ApiSendOptions {
public:
  ApiSendOptions() {}  // user-provided: no designated or braced aggregate initialisation

  ApiSendOptions withQuery(ApiQuery value) && { return std::move(set(query, std::move(value))); }
  ApiSendOptions withBody(Json value) && { return std::move(set(body, std::optional<Json>(std::move(value)))); }
  // Raw bytes win over a body when both are given.
  ApiSendOptions withBytes(QByteArray value, QByteArray type) && {
    set(bytes, std::optional<QByteArray>(std::move(value)));
    return std::move(set(contentType, std::move(type)));
  }
  ApiSendOptions withHeaders(HttpHeaders value) && { return std::move(set(headers, std::move(value))); }
  ApiSendOptions withAccept(QByteArray value) && { return std::move(set(accept, std::move(value))); }
  ApiSendOptions withDeadline(std::chrono::milliseconds value) && { return std::move(set(deadline, value)); }
  ApiSendOptions asIdempotent(bool value = true) && { return std::move(set(idempotent, value)); }
  ApiSendOptions withAbort(AbortSignal value) && { return std::move(set(abort, std::move(value))); }
  // The body's own limit once the head is in (the deadline covers only the head then).
  ApiSendOptions withBodyDeadline(std::chrono::milliseconds value) && {
    return std::move(set(bodyDeadline, std::optional<std::chrono::milliseconds>(value)));
  }
  // No repeat after a transport failure or a 502-504 (the 401 refresh still applies).
  ApiSendOptions withoutRetries() && { return std::move(set(retries, false)); }
  // Without the capability header (endpoints that are not the app's own API).
  ApiSendOptions withoutCapabilities() && { return std::move(set(capabilities, false)); }
  // Every reply comes back, whatever its status, once the 401 refresh is done: the caller reads its
  // errors, and nothing is reported on the session-rejection hub.
  ApiSendOptions withAnyStatus() && { return std::move(set(anyStatus, true)); }
  ApiSendOptions withMaxBodyBytes(qint64 value) && { return std::move(set(maxBodyBytes, value)); }

  ApiQuery query;
  std::optional<Json> body;
  // Raw bytes win over body when both are given; contentType is required with them.
  std::optional<QByteArray> bytes;
  QByteArray contentType;
  HttpHeaders headers;
  QByteArray accept = "application/json";
  std::chrono::milliseconds deadline{30000};
  bool idempotent = false;
  // Stops the call at once (see HttpRequest::abort); a default signal means the client's own.
  AbortSignal abort;
  std::optional<std::chrono::milliseconds> bodyDeadline;
  bool retries = true;
  bool capabilities = true;
  bool anyStatus = false;
  // A longer reply is refused as it arrives (NetworkException "The reply was too large to read.").
  qint64 maxBodyBytes = 8 * 1024 * 1024;

private:
  template <class F, class V>
  ApiSendOptions& set(F& field, V&& value) {
    field = std::forward<V>(value);
    return *this;
  }
};

// The single back-end client: joins the base address and the path, signs the request, applies the
// deadline and the retry rules, refreshes the token once on 401 and turns every failure into an
// ApiException or a NetworkException. Holds no state between calls; copies share the same parts,
// and a call under way keeps them alive even when the client itself is dropped.
//
// A call made through withAbort(signal) stops at once when the signal fires: the connection is
// closed, nothing is retried, and the call ends with Aborted (not a failure; see abort.h).
class ApiClient {
public:
  using Deadline = std::chrono::milliseconds;
  static constexpr Deadline kDefaultDeadline{30000};
  static constexpr int kRetries = 2;
  static constexpr std::chrono::milliseconds kRetryBaseDelay{600};
  static const QByteArray kCapabilities;
  // Reply caps: JSON replies (pages of rows) stay far below 8 MiB; byte replies are files, which
  // are at most 20 MiB (20,971,520 bytes) when uploaded.
  static constexpr qint64 kMaxJsonReplyBytes = 8 * 1024 * 1024;
  static constexpr qint64 kMaxBytesReplyBytes = 20 * 1024 * 1024;

  using SendOptions = ApiSendOptions;

  // A null http client means HttpClient::create().
  ApiClient(std::function<void(SessionRejection)> onRejection, QString baseUrl,
            std::shared_ptr<AuthTokenProvider> tokens, std::shared_ptr<HttpClient> http);

  // The decoded reply; a null Json for 204 or an empty body.
  QCoro::Task<Json> getJson(QString path, ApiQuery query = {}) const;
  QCoro::Task<Json> postJson(QString path, Json body = Json::object(), Deadline deadline = kDefaultDeadline,
                             bool idempotent = false) const;
  QCoro::Task<Json> putJson(QString path, Json body = Json::object()) const;
  QCoro::Task<Json> patchJson(QString path, Json body) const;
  // DELETE whose reply body is ignored ("delete" is a C++ keyword).
  QCoro::Task<> delete_(QString path) const;
  QCoro::Task<Json> deleteJson(QString path) const;
  QCoro::Task<QByteArray> getBytes(QString path, Deadline deadline = kDefaultDeadline) const;
  // POST of raw bytes to "/v1/media".
  QCoro::Task<Json> postBytes(QByteArray bytes, QByteArray contentType, Deadline deadline = kDefaultDeadline,
                              HttpHeaders headers = {}, ApiQuery query = {}) const;

  // Base address + path; a non-empty query is merged over the address's own parameters.
  QUrl uri(const QString& path, const ApiQuery& query = {}) const;
  // The current token; any failure of the token source counts as none.
  QCoro::Task<std::optional<QString>> token(bool forceRefresh = false) const;
  // {"Authorization": "Bearer <token>"}, or empty when signed out.
  QCoro::Task<HttpHeaders> authHeaders(bool forceRefresh = false) const;
  void reportRejection(SessionRejection rejection) const;

  // The whole response of a 2xx reply; every failure is thrown as described above.
  QCoro::Task<HttpResponse> send(QByteArray method, QString path, SendOptions options = {}) const;

  // A 2xx reply's body decoded as getJson decodes it (an unreadable one is thrown). `asSent`, when given,
  // says whether the body was read as it came: UTF-8 JSON whose bytes can be kept as they are.
  static Json decodeReply(const HttpResponse& response, bool* asSent = nullptr);
  // Whether decodeReply reads the body from its bytes, as UTF-8 JSON (a body to decode, its declared
  // character set UTF-8 or none): a caller may then read those bytes its own way first.
  static bool readsBytes(const HttpResponse& response);

  const QString& baseUrl() const;

  // A copy whose calls carry `abort` (an entry's ref.abortSignal(), a screen's controller).
  ApiClient withAbort(AbortSignal abort) const;
  const AbortSignal& abortSignal() const { return abort_; }

  struct Parts;

private:
  std::shared_ptr<const Parts> parts_;
  AbortSignal abort_;
};

}  // namespace vemba
