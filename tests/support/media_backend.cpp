/*
 * Keeps uploads in memory and serves them back: a POST stores the body under the next id (m1, m2
 * and so on), GET returns the bytes with their media type and DELETE removes them. Scripted
 * failures are used up first, one per upload; such an upload stores nothing and takes no id.
 */
#include "support/media_backend.h"

#include <QUrl>

namespace vemba {

namespace {

QString idOf(const BackendRequest& request) {
  return QUrl::fromPercentEncoding(request.encodedPath.mid(QStringLiteral("/v1/media/").size()).toUtf8());
}

}  // namespace

MediaBackend::MediaBackend(FakeBackend& backend) : backend_(backend) {
  backend_.on("POST", QStringLiteral("/v1/media"), [this](const BackendRequest& request) {
    // Counts failed uploads too, so a retry after one failure makes 2.
    ++uploads_;
    if (!failures_.isEmpty()) {
      const int status = failures_.takeFirst();
      // The client sees status 200, then half a JSON object and a lost connection.
      if (status == 0) return BackendReply::chunked(200, "application/json").write("{\"id\":").dropConnection();
      return BackendReply::json(Json{{"error", {{"code", "refused"}, {"message", "Refused"}}}}, status);
    }
    const QString id = QStringLiteral("m") + QString::number(++next_);
    Stored item{request.body, QString::fromUtf8(request.header("Content-Type")),
                QUrl::fromPercentEncoding(request.header("X-Filename")),
                request.query.queryItemValue(QStringLiteral("conversationId"))};
    stored_.insert(id, item);
    return BackendReply::json(Json{{"id", id.toStdString()},
                                   {"name", item.name.toStdString()},
                                   {"mime", item.mime.toStdString()},
                                   {"bytes", item.bytes.size()}});
  });
  backend_.on("GET", QStringLiteral("/v1/media/*"), [this](const BackendRequest& request) {
    const auto it = stored_.constFind(idOf(request));
    if (it == stored_.constEnd()) return BackendReply::status(404);
    return BackendReply::text(200, it->bytes, it->mime.toUtf8());
  });
  backend_.on("DELETE", QStringLiteral("/v1/media/*"), [this](const BackendRequest& request) {
    const QString id = idOf(request);
    // Noted even when the id is unknown, which also gets 204.
    deleted_.append(id);
    stored_.remove(id);
    return BackendReply::status(204);
  });
}

// An id such as "m1" is overwritten when the upload counter reaches it.
void MediaBackend::store(const QString& id, QByteArray bytes, QString mime) {
  stored_.insert(id, Stored{std::move(bytes), std::move(mime), QString(), QString()});
}

}  // namespace vemba
