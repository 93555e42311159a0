/*
 * Turns media operations into requests on the shared API client: raw bytes go up and come back as
 * a reference, and an id leads to the bytes or to their removal. Downloads and deletes get their
 * address from one function, which refuses ids that would name another path.
 */
#include "features/media/data/media_api.h"

#include <QUrl>

#include "core/network/app_exception.h"
#include "features/media/domain/media_rules.h"

namespace vemba {

QString MediaApi::pathOf(const QString& id) {
  // Dots are left as they are by percent-encoding, and the address would resolve "." and "..": such an
  // id names another path of the API, not a file.
  if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String(".."))
    throw AppException(QStringLiteral("Couldn't open this file"));
  // Encoding turns a "/" in the id into "%2F", so the id stays a single path segment.
  return QStringLiteral("/v1/media/") + QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QCoro::Task<MediaRef> MediaApi::upload(QByteArray bytes, std::optional<QString> conversationId, QString mime,
                                       QString name) const {
  // The coroutine holds its own reference, so the client lives until the reply even if this object
  // is destroyed first.
  std::shared_ptr<ApiClient> api = api_;
  ApiQuery query;
  if (conversationId) query.append({QStringLiteral("conversationId"), *conversationId});
  HttpHeaders headers;
  if (!name.isEmpty()) headers.append({QByteArray("X-Filename"), QUrl::toPercentEncoding(name)});
  // Taken before the bytes are moved into the request, after which their size is lost.
  const std::chrono::milliseconds deadline = MediaRules::transferDeadline(bytes.size());
  QByteArray type = mime.toUtf8();
  Json reply = co_await api->postBytes(std::move(bytes), std::move(type), deadline, std::move(headers), std::move(query));
  co_return MediaRef::fromJson(reply.is_object() ? reply : Json::object());
}

QCoro::Task<> MediaApi::remove(QString id) const {
  std::shared_ptr<ApiClient> api = api_;
  co_await api->delete_(pathOf(id));
}

QCoro::Task<QByteArray> MediaApi::bytes(QString id, qint64 expectedBytes) const {
  std::shared_ptr<ApiClient> api = api_;
  // A size below 1 counts as unknown and gets the client's default deadline.
  const std::chrono::milliseconds deadline =
      expectedBytes >= 1 ? MediaRules::transferDeadline(expectedBytes) : ApiClient::kDefaultDeadline;
  co_return co_await api->getBytes(pathOf(id), deadline);
}

}  // namespace vemba
