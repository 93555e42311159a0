#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include "support/fake_backend.h"

namespace vemba {

// The media store of a FakeBackend: POST /v1/media takes raw bytes (media type from Content-Type, the
// name from the percent-encoded X-Filename, the conversation from the query) and answers the record;
// GET and DELETE /v1/media/<id>. Uploads can be scripted to fail with a status or to lose the
// connection midway through the reply.
class MediaBackend {
public:
  struct Stored {
    QByteArray bytes;
    QString mime;
    QString name;
    QString conversationId;
  };

  explicit MediaBackend(FakeBackend& backend);

  // The next uploads, in turn: a status (0 drops the connection mid-reply); then uploads succeed again.
  void failUploads(QList<int> statuses) { failures_ = std::move(statuses); }
  // Serves `bytes` under `id` as if uploaded earlier.
  void store(const QString& id, QByteArray bytes, QString mime = QStringLiteral("image/png"));

  // What is on the server now, by id.
  const QHash<QString, Stored>& stored() const { return stored_; }
  QList<QString> deleted() const { return deleted_; }
  int uploads() const { return uploads_; }

private:
  FakeBackend& backend_;
  QHash<QString, Stored> stored_;
  QList<QString> deleted_;
  QList<int> failures_;
  int uploads_ = 0;
  int next_ = 0;
};

}  // namespace vemba
