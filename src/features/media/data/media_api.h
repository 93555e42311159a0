#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/network/api_client.h"
#include "features/media/domain/media_ref.h"

namespace vemba {

// The back-end's media store: raw-byte uploads, downloads by id and deletes. Every call goes through
// the API client, so the token goes only to the API's own host.
class MediaApi {
public:
  explicit MediaApi(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}
  virtual ~MediaApi() = default;

  static QString pathOf(const QString& id);

  virtual QCoro::Task<MediaRef> upload(QByteArray bytes, std::optional<QString> conversationId, QString mime,
                                       QString name) const;
  virtual QCoro::Task<> remove(QString id) const;
  // The file's bytes; `expectedBytes` (when known) stretches the deadline to the size.
  virtual QCoro::Task<QByteArray> bytes(QString id, qint64 expectedBytes = 0) const;

private:
  std::shared_ptr<ApiClient> api_;
};

}  // namespace vemba
