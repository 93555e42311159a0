/*
 * Uploads recorded audio and returns the trimmed transcript, turning failures into messages fit to
 * show. transcribe() hands its arguments to a free coroutine that shares ownership of the client.
 * A connection failure is reworded, a status outside 200..299 goes through apiError(), and a
 * successful reply is searched for its "text".
 */
#include "features/dictation/data/transcription_remote_data_source.h"

#include "core/network/network_exception.h"

namespace vemba {

namespace {

// Parses without exceptions: malformed JSON gives nullopt, which the callers keep apart from valid
// JSON of an unexpected shape.
std::optional<Json> parsed(const QByteArray& body) {
  Json value = Json::parse(body.toStdString(), nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

QCoro::Task<QString> transcribeWith(std::shared_ptr<ApiClient> api, QByteArray bytes, QString mimeType) {
  ApiSendOptions options = ApiSendOptions()
                               .withQuery(ApiQuery{{QStringLiteral("language"), QStringLiteral("en")}})
                               .withBytes(std::move(bytes), mimeType.toUtf8())
                               .withDeadline(TranscriptionRemoteDataSource::kTimeLimit)
                               .withBodyDeadline(TranscriptionRemoteDataSource::kTimeLimit)
                               .withoutRetries()
                               .withoutCapabilities()
                               .withAnyStatus();
  HttpResponse response;
  try {
    QCoro::Task<HttpResponse> sending =
        api->send(QByteArray("POST"), QStringLiteral("/v1/transcribe"), std::move(options));
    response = co_await std::move(sending);
  } catch (const NetworkException& e) {
    // Replaces the wording but keeps the original cause.
    throw NetworkException(QStringLiteral("That didn't send. Check your connection and try again."), e.cause());
  }
  if (response.status < 200 || response.status > 299) throw TranscriptionRemoteDataSource::apiError(response);
  const std::optional<Json> body = parsed(response.body);
  // A reply that is not JSON is an error, while valid JSON without a string "text" ends as an
  // empty transcript.
  if (!body) throw ApiException(QStringLiteral("The server sent an unreadable reply."), response.status);
  if (body->is_object()) {
    auto text = body->find("text");
    if (text != body->end() && text->is_string()) co_return QString::fromStdString(text->get<std::string>()).trimmed();
  }
  co_return QString();
}

}  // namespace

QCoro::Task<QString> TranscriptionRemoteDataSource::transcribe(QByteArray bytes, QString mimeType) {
  return transcribeWith(api_, std::move(bytes), std::move(mimeType));
}

// Statuses without a text of their own split at 500: 404 gives "Request failed (404).", while 500
// or 502 gives the general trouble message. 503 is matched earlier.
QString TranscriptionRemoteDataSource::statusMessage(int status) {
  switch (status) {
    case 400: return QStringLiteral("No audio was sent.");
    case 401: return QStringLiteral("Your session has expired. Sign in again.");
    case 413: return QStringLiteral("That recording is too long. Try a shorter one.");
    case 422: return QStringLiteral("I couldn't make that out. Try again.");
    case 429: return QStringLiteral("Too many requests. Wait a moment and try again.");
    case 503: return QStringLiteral("Voice isn't set up on this server yet.");
    default: break;
  }
  if (status < 500) return QStringLiteral("Request failed (%1).").arg(status);
  return QStringLiteral("Vemba is having trouble right now. Try again shortly.");
}

// Reads {"error": {"code", "message"}} as far as it is well formed, and works for any body,
// including an empty one.
ApiException TranscriptionRemoteDataSource::apiError(const HttpResponse& response) {
  std::optional<QString> code;
  std::optional<QString> message;
  if (auto body = parsed(response.body); body && body->is_object()) {
    auto error = body->find("error");
    if (error != body->end() && error->is_object()) {
      auto c = error->find("code");
      auto m = error->find("message");
      // A missing code is fine, but one that is not a string discards the message too: {"code": 7,
      // "message": "x"} falls back to the status text.
      const bool codeOk = c == error->end() || c->is_string();
      if (codeOk) {
        if (c != error->end()) code = QString::fromStdString(c->get<std::string>());
        if (m != error->end() && m->is_string()) message = QString::fromStdString(m->get<std::string>());
      }
    }
  }
  // A blank message from the server counts as none, so the exception has a text to show.
  if (!message || message->trimmed().isEmpty()) message = statusMessage(response.status);
  return ApiException(*message, response.status, code);
}

}  // namespace vemba
