/*
 * Sends requests to the back-end and hands back JSON, raw bytes or the whole response. The public
 * methods pack their arguments into options and pass them, with the shared parts, to the sendWith
 * coroutine. It builds the address, fetches a token and loops: send, then return, refresh the
 * token, wait and repeat, or throw. JSON calls then pass the response through decode. The parts
 * are const and jointly owned, so a running call needs nothing from the client object. The abort
 * signal is checked before the first token fetch and again after each awaited token or send.
 */
#include "core/network/api_client.h"

#include <QStringDecoder>
#include <QUrlQuery>

#include <algorithm>

#include "core/async/clock.h"
#include "core/network/api_exception.h"
#include "core/network/json_dom.h"
#include "core/network/app_exception.h"
#include "core/network/network_exception.h"

namespace vemba {

// Sent as it stands in the X-Vemba-Caps header of each request whose options keep capabilities on.
const QByteArray ApiClient::kCapabilities =
    "screens,toggles,pills,connect,inline_points,full_card,card_style,steps,ui2";

// The constructor fills these by position, so the order of the members must match the order of its
// braced list.
struct ApiClient::Parts {
  std::function<void(SessionRejection)> onRejection;
  QString baseUrl;
  std::shared_ptr<AuthTokenProvider> tokens;
  std::shared_ptr<HttpClient> http;
};

namespace {

using Parts = ApiClient::Parts;
using Header = std::pair<QByteArray, QByteArray>;
using PartsPtr = std::shared_ptr<const Parts>;

QString statusMessage(int status) {
  switch (status) {
    case 401: return QStringLiteral("Your session has expired. Sign in again.");
    case 403: return QStringLiteral("You don't have access to that.");
    case 404: return QStringLiteral("That no longer exists.");
    case 429: return QStringLiteral("Too many requests. Wait a moment and try again.");
    default: break;
  }
  // For example, 409 gives "Request failed (409)." while 500 and above get the general text below.
  if (status < 500) return QStringLiteral("Request failed (%1).").arg(status);
  return QStringLiteral("Vemba is having trouble right now. Try again shortly.");
}

// The body as text in the character set the response declares. JSON without a declared charset is
// UTF-8 (reading it as Latin-1 would garble every non-ASCII text).
QString bodyText(const HttpResponse& response) {
  const QByteArray contentType = response.header("content-type");
  QByteArray charset;
  for (const QByteArray& param : contentType.split(';')) {
    const QByteArray p = param.trimmed();
    // The prefix is compared in lower case, but the value is cut from the original text after the
    // 8 characters of "charset=". So Charset="ISO-8859-1" gives ISO-8859-1, without its quotes.
    if (p.toLower().startsWith("charset=")) charset = p.mid(8).trimmed().replace('"', "");
  }
  if (!charset.isEmpty()) {
    QStringDecoder decoder(charset.constData());
    // A character set name the decoder doesn't know is not an error: the body is then read as
    // UTF-8.
    if (decoder.isValid()) return decoder.decode(response.body);
  }
  return QString::fromUtf8(response.body);
}

std::optional<Json> parseJson(const QString& text) {
  // With exceptions off, malformed text comes back as a discarded value, which becomes nullopt
  // here. This lets apiError ignore an error page that isn't JSON, while decode turns the same
  // result into an exception.
  Json value = Json::parse(text.toUtf8().toStdString(), nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

// Whether the body is UTF-8 by its declared character set (or the lack of one).
bool declaresUtf8(const HttpResponse& response) {
  for (const QByteArray& param : response.header("content-type").split(';')) {
    const QByteArray p = param.trimmed().toLower();
    if (!p.startsWith("charset=")) continue;
    const QByteArray charset = p.mid(8).trimmed().replace('"', "");
    // An empty charset value counts as UTF-8, matching bodyText, which also falls back to UTF-8
    // for it.
    return charset.isEmpty() || charset == "utf-8" || charset == "utf8";
  }
  return true;
}

Json decode(const HttpResponse& response, bool* asSent = nullptr) {
  // Set before the first return or throw, so the caller's flag is true only when the parse from
  // bytes succeeded.
  if (asSent) *asSent = false;
  if (response.status == 204 || response.body.isEmpty()) return nullptr;
  // A UTF-8 body is parsed from its bytes: a large reply is not turned into UTF-16 and back first.
  // Anything the parser refuses (stray bytes that are not UTF-8) takes the text road below.
  if (ApiClient::readsBytes(response)) {
    Json value = decodeJson(std::string_view(response.body.constData(), size_t(response.body.size())));
    if (!value.is_discarded()) {
      if (asSent) *asSent = true;
      return value;
    }
  }
  const QString text = bodyText(response);
  if (text.isEmpty()) return nullptr;
  auto value = parseJson(text);
  // The exception carries the response's own status, so an ApiException can hold a 200 when the
  // reply was a success with a broken body.
  if (!value) throw ApiException(QStringLiteral("The server sent an unreadable reply."), response.status);
  return std::move(*value);
}

// Builds the exception without throwing it, so sendWith can look at the code first. A body that
// isn't JSON, or has no "error" object, leaves the code empty and the message to statusMessage.
ApiException apiError(const HttpResponse& response) {
  std::optional<QString> code;
  std::optional<QString> message;
  if (auto body = parseJson(bodyText(response)); body && body->is_object()) {
    auto error = body->find("error");
    if (error != body->end() && error->is_object()) {
      // Read in order; a member of the wrong type ends the reading and voids it and what follows.
      std::optional<QString>* targets[] = {&code, &message, nullptr};
      const char* keys[] = {"code", "message", "requestId"};
      for (int i = 0; i < 3; ++i) {
        auto member = error->find(keys[i]);
        // An absent or null member is only skipped: {"message": "x"} still yields its message,
        // with no code.
        if (member == error->end() || member->is_null()) continue;
        // With {"code": 5, "message": "x"} the reading stops at the code, so both stay empty and
        // the status text is used.
        if (!member->is_string()) break;
        if (targets[i]) *targets[i] = QString::fromStdString(member->get<std::string>());
      }
    }
  }
  return ApiException(message.value_or(statusMessage(response.status)), response.status, code);
}

// Transport failures are the HTTP client's own error family; anything else thrown is not.
bool worthRetrying(std::exception_ptr failure, bool retryable) {
  try {
    std::rethrow_exception(failure);
  } catch (const TransportError& e) {
    switch (e.kind()) {
      // After a timeout the server may already have acted on the request, so only a repeatable one
      // is sent again.
      case TransportErrorKind::timeout: return retryable;
      // The request never reached the server, so even a non-repeatable one is safe to send again.
      case TransportErrorKind::connectionRefused:
      case TransportErrorKind::hostLookupFailed:
      case TransportErrorKind::networkUnreachable: return true;
      case TransportErrorKind::tls:
      case TransportErrorKind::other: return retryable;
      // The same request would get the same answer.
      case TransportErrorKind::tooLarge:
      case TransportErrorKind::refusedRedirect: return false;
    }
    return false;
  } catch (...) {
    return false;
  }
}

// Text for the user. Only a timeout and an oversized reply have their own wording; the other
// kinds, and exceptions that are not transport errors, drop out of the try block to the general
// sentence.
QString failureMessage(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const TransportError& e) {
    switch (e.kind()) {
      case TransportErrorKind::timeout:
        return QStringLiteral("That took too long. Check your connection and try again.");
      case TransportErrorKind::tooLarge: return QStringLiteral("The reply was too large to read.");
      default: break;
    }
  } catch (...) {
  }
  return QStringLiteral("Couldn't reach Vemba. Check your connection and try again.");
}

// Lets sendWith pass an AppException on unchanged instead of wrapping it in a NetworkException.
bool isAppException(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const AppException&) {
    return true;
  } catch (...) {
    return false;
  }
}

// The parts come by value so the coroutine's frame keeps the token source alive while it is
// suspended. A missing source and a failing one both give nullopt, and the request then goes out
// without an Authorization header.
QCoro::Task<std::optional<QString>> tokenOf(PartsPtr parts, bool forceRefresh) {
  if (!parts->tokens) co_return std::nullopt;
  try {
    co_return co_await parts->tokens->idToken(forceRefresh);
  } catch (...) {
    co_return std::nullopt;
  }
}

QUrl uriOf(const Parts& parts, const QString& path, const ApiQuery& query) {
  QUrl url(parts.baseUrl + path);
  // Without extra parameters the address is returned as built, and its own query is not encoded
  // anew.
  if (query.isEmpty()) return url;
  ApiQuery merged;
  for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) merged.append(std::pair(key, value));
  for (const auto& item : query) {
    // A key already present keeps its place and takes the new value; others go to the end. The
    // path "/a?x=1&y=2" with the query x=5, z=3 gives x=5&y=2&z=3. A key repeated within the query
    // itself ends up with its last value.
    auto it = std::find_if(merged.begin(), merged.end(), [&](const auto& kept) { return kept.first == item.first; });
    if (it != merged.end())
      it->second = item.second;
    else
      merged.append(item);
  }
  // Encoded by hand: QUrlQuery leaves "+" and other sub-delimiters as they are, which servers
  // read differently.
  QByteArray encoded;
  for (const auto& [key, value] : merged) {
    if (!encoded.isEmpty()) encoded += '&';
    // The items were read fully decoded, so each is encoded exactly once here: "a+b" becomes
    // "a%2Bb".
    encoded += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
  }
  url.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
  return url;
}

// Doubles with each attempt: 600 ms for attempt 0, 1200 ms for attempt 1. With two retries, no
// longer wait occurs.
Duration retryDelay(int attempt) { return ApiClient::kRetryBaseDelay * (1 << attempt); }

// The heart of the client. The arguments are taken by value because they must outlive each
// suspension, and the loop reads the options again on every pass.
QCoro::Task<HttpResponse> sendWith(PartsPtr parts, QByteArray method, QString path, ApiClient::SendOptions options) {
  const QUrl url = uriOf(*parts, path, options.query);
  // PUT and PATCH are not in this list: like POST, they count as repeatable only when the options
  // say so.
  const bool retryable = options.idempotent || method == "GET" || method == "DELETE";
  const AbortSignal abort = options.abort;
  abort.throwIfAborted();
  std::optional<QString> token = co_await tokenOf(parts, false);
  abort.throwIfAborted();
  // Allows one refresh per call; without it, a server that keeps answering 401 to new tokens would
  // keep the loop going.
  bool refreshed = false;
  bool signedOut = false;
  int attempt = 0;
  const int retries = options.retries ? ApiClient::kRetries : 0;

  for (;;) {
    // Built afresh on each pass, since the previous one was moved into send and the token may have
    // changed. For the same reason the options are copied here, not moved.
    HttpRequest request;
    request.method = method;
    request.url = url;
    request.headers.append(Header("Accept", options.accept));
    if (options.capabilities) request.headers.append(Header("X-Vemba-Caps", ApiClient::kCapabilities));
    request.headers.append(options.headers);
    if (token) request.headers.append(Header("Authorization", "Bearer " + token->toUtf8()));
    if (options.bytes) {
      request.headers.append(Header("Content-Type", options.contentType));
      request.body = *options.bytes;
    } else if (options.body) {
      request.headers.append(Header("Content-Type", "application/json"));
      request.body = QByteArray::fromStdString(options.body->dump());
    }
    request.headTimeout = options.deadline;
    request.bodyTimeout = options.bodyDeadline.value_or(options.deadline);
    request.abort = abort;
    request.maxBodyBytes = options.maxBodyBytes;

    // Only stored in the handler and dealt with afterwards, because C++ does not allow co_await
    // inside a catch block, and the retry has to wait.
    std::exception_ptr failure;
    HttpResponse response;
    try {
      response = co_await parts->http->send(std::move(request));
    } catch (...) {
      failure = std::current_exception();
    }

    // Whatever came back, a call its caller stopped ends here.
    abort.throwIfAborted();
    if (failure) {
      // Must come before the retry test and the wrapping below, so these reach the caller with
      // their own type.
      if (isAppException(failure) || isAborted(failure)) std::rethrow_exception(failure);
      if (attempt < retries && worthRetrying(failure, retryable)) {
        co_await Clock::current().sleep(retryDelay(attempt), abort);
        ++attempt;
        continue;
      }
      throw NetworkException(failureMessage(failure), failure);
    }

    const int status = response.status;
    // Without a token there is nothing to renew, so such a 401 goes straight on to the error
    // handling.
    if (status == 401 && token && !refreshed) {
      refreshed = true;
      std::optional<QString> fresh = co_await tokenOf(parts, true);
      abort.throwIfAborted();
      // An unchanged token would earn the same 401, so it isn't sent again; the call goes on to
      // fail as unauthorized.
      if (fresh && *fresh != *token) {
        // A new token: repeat at once; this is not one of the attempts.
        token = std::move(fresh);
        continue;
      }
      if (!fresh) signedOut = true;
    }
    // With anyStatus a 503 is returned here too, so the status retries below don't apply to it;
    // transport failures above are still retried.
    if (options.anyStatus || (status >= 200 && status <= 299)) co_return response;
    if (status != 401 && status != 403) {
      // Shares its counter with the transport failures: a timeout followed by a 503 uses up both
      // retries.
      if (retryable && attempt < retries && (status == 502 || status == 503 || status == 504)) {
        co_await Clock::current().sleep(retryDelay(attempt), abort);
        ++attempt;
        continue;
      }
      throw apiError(response);
    }

    // Only 401 and 403 get this far. A 403 is reported as a rejection only with one of the two
    // codes below; with another code, or none, it is simply thrown.
    ApiException error = apiError(response);
    std::optional<SessionRejection> rejection;
    if (status == 401)
      rejection = SessionRejection::unauthorized;
    else if (error.code() == QStringLiteral("waitlisted"))
      rejection = SessionRejection::waitlisted;
    else if (error.code() == QStringLiteral("account_disabled"))
      rejection = SessionRejection::disabled;
    // A 401 is not reported when no token was sent or the refresh gave none. It is reported when
    // the server refused a token the source still stands by.
    const bool quiet = rejection == SessionRejection::unauthorized && (!token || signedOut);
    if (rejection && !quiet && parts->onRejection) parts->onRejection(*rejection);
    throw error;
  }
}

// Inside these coroutines every argument of the awaited call is a named object: g++ 12 destroys a
// temporary argument of a coroutine call inside co_await twice.
QCoro::Task<Json> sendJson(PartsPtr parts, QByteArray method, QString path, ApiClient::SendOptions options) {
  QCoro::Task<HttpResponse> sending =
      sendWith(std::move(parts), std::move(method), std::move(path), std::move(options));
  // Other statuses than 2xx have already been thrown, as the methods calling this never set
  // anyStatus.
  const HttpResponse response = co_await std::move(sending);
  co_return decode(response);
}

// The reply is dropped but failures are not: they are thrown from the co_await as for other calls.
QCoro::Task<> sendIgnoringBody(PartsPtr parts, QByteArray method, QString path, AbortSignal abort) {
  ApiClient::SendOptions options;
  options.abort = std::move(abort);
  QCoro::Task<HttpResponse> sending =
      sendWith(std::move(parts), std::move(method), std::move(path), std::move(options));
  co_await std::move(sending);
}

QCoro::Task<QByteArray> sendForBytes(PartsPtr parts, QString path, Duration deadline, AbortSignal abort) {
  ApiClient::SendOptions options;
  options.abort = std::move(abort);
  options.accept = "*/*";
  options.deadline = deadline;
  // Raises the default cap of 8 MiB to 20 MiB, as these replies are files.
  options.maxBodyBytes = ApiClient::kMaxBytesReplyBytes;
  QCoro::Task<HttpResponse> sending =
      sendWith(std::move(parts), QByteArray("GET"), std::move(path), std::move(options));
  HttpResponse response = co_await std::move(sending);
  co_return std::move(response.body);
}

QCoro::Task<HttpHeaders> authHeadersOf(PartsPtr parts, bool forceRefresh) {
  const std::optional<QString> token = co_await tokenOf(parts, forceRefresh);
  HttpHeaders headers;
  if (token) headers.append(Header("Authorization", "Bearer " + token->toUtf8()));
  co_return headers;
}

}  // namespace

ApiClient::ApiClient(std::function<void(SessionRejection)> onRejection, QString baseUrl,
                     std::shared_ptr<AuthTokenProvider> tokens, std::shared_ptr<HttpClient> http)
    : parts_(std::make_shared<const Parts>(
          Parts{std::move(onRejection), std::move(baseUrl), std::move(tokens),
                http ? std::move(http) : std::shared_ptr<HttpClient>(HttpClient::create())})) {}

// This and the methods below are not coroutines themselves: they copy parts_ into the task they
// return, so the client may be destroyed before the task ends.
QCoro::Task<Json> ApiClient::getJson(QString path, ApiQuery query) const {
  return sendJson(parts_, "GET", std::move(path), SendOptions().withQuery(std::move(query)).withAbort(abort_));
}

// With `idempotent` false, a timeout or a 503 is not repeated, though a refused connection still
// is.
QCoro::Task<Json> ApiClient::postJson(QString path, Json body, Deadline deadline, bool idempotent) const {
  return sendJson(
      parts_, "POST", std::move(path),
      SendOptions().withBody(std::move(body)).withDeadline(deadline).asIdempotent(idempotent).withAbort(abort_));
}

QCoro::Task<Json> ApiClient::putJson(QString path, Json body) const {
  return sendJson(parts_, "PUT", std::move(path), SendOptions().withBody(std::move(body)).withAbort(abort_));
}

QCoro::Task<Json> ApiClient::patchJson(QString path, Json body) const {
  return sendJson(parts_, "PATCH", std::move(path), SendOptions().withBody(std::move(body)).withAbort(abort_));
}

QCoro::Task<> ApiClient::delete_(QString path) const {
  return sendIgnoringBody(parts_, "DELETE", std::move(path), abort_);
}

QCoro::Task<Json> ApiClient::deleteJson(QString path) const {
  return sendJson(parts_, "DELETE", std::move(path), SendOptions().withAbort(abort_));
}

QCoro::Task<QByteArray> ApiClient::getBytes(QString path, Deadline deadline) const {
  return sendForBytes(parts_, std::move(path), deadline, abort_);
}

QCoro::Task<Json> ApiClient::postBytes(QByteArray bytes, QByteArray contentType, Deadline deadline, HttpHeaders headers,
                                       ApiQuery query) const {
  return sendJson(parts_, "POST", QStringLiteral("/v1/media"),
                  SendOptions()
                      .withQuery(std::move(query))
                      .withBytes(std::move(bytes), std::move(contentType))
                      .withHeaders(std::move(headers))
                      .withDeadline(deadline)
                      .withAbort(abort_));
}

QUrl ApiClient::uri(const QString& path, const ApiQuery& query) const { return uriOf(*parts_, path, query); }

QCoro::Task<std::optional<QString>> ApiClient::token(bool forceRefresh) const { return tokenOf(parts_, forceRefresh); }

QCoro::Task<HttpHeaders> ApiClient::authHeaders(bool forceRefresh) const { return authHeadersOf(parts_, forceRefresh); }

void ApiClient::reportRejection(SessionRejection rejection) const {
  if (parts_->onRejection) parts_->onRejection(rejection);
}

QCoro::Task<HttpResponse> ApiClient::send(QByteArray method, QString path, SendOptions options) const {
  // A signal given in the options replaces the client's own; the two are not combined.
  if (!options.abort.canAbort()) options.abort = abort_;
  return sendWith(parts_, std::move(method), std::move(path), std::move(options));
}

Json ApiClient::decodeReply(const HttpResponse& response, bool* asSent) { return decode(response, asSent); }

// decode asks this same question before parsing, so a caller's check here can't disagree with it.
bool ApiClient::readsBytes(const HttpResponse& response) {
  return response.status != 204 && !response.body.isEmpty() && declaresUtf8(response);
}

const QString& ApiClient::baseUrl() const { return parts_->baseUrl; }

// Only the copy gets the signal; this client keeps its own, and both share the same parts.
ApiClient ApiClient::withAbort(AbortSignal abort) const {
  ApiClient copy = *this;
  copy.abort_ = std::move(abort);
  return copy;
}

}  // namespace vemba
