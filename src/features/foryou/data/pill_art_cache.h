#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QStandardPaths>
#include <QStringList>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "core/network/api_providers.h"
#include "core/network/http_client.h"
#include "features/auth/domain/auth_providers.h"

namespace vemba {

// Artwork the back end serves under "/v1/pill-art/" (home pills, For You icons): fetched once with the
// plain client (no sign-in header: the artwork is public), kept by full address, the most recently used
// first, up to a byte cap. A path that is not plain pill art is never fetched. Failures give none and
// are not kept, so the next view asks again.
// With a folder, what was fetched is also kept on disk ("files/<name>", stored times in "index.json",
// on the app's clock) for a year, at most 200 pictures, the oldest going first.
class PillArtCache {
public:
  static constexpr qint64 kMaxBytes = 8 * 1024 * 1024;
  static constexpr qint64 kMaxFileBytes = 1024 * 1024;
  static constexpr qint64 kKeepSeconds = 31536000;
  static constexpr int kMaxDiskEntries = 200;

  PillArtCache(std::shared_ptr<HttpClient> http, QString baseUrl, QString folder = QString())
      : http_(std::move(http)), base_(std::move(baseUrl)), folder_(std::move(folder)) {}

  // "/v1/pill-art/" and a name of letters, digits, ".", "_" and "-", never "..".
  static bool isPillArtPath(const QString& path);
  QString fullUrl(const QString& path) const { return base_ + path; }
  // The bytes, from memory or fetched; shared by callers that ask at once.
  QCoro::Task<std::optional<QByteArray>> bytes(QString path);
  std::optional<QByteArray> kept(const QString& path) const;

  // The names kept on disk, oldest first.
  QStringList diskNames();

private:
  void keep(const QString& path, const QByteArray& bytes);
  void loadIndex();
  void saveIndex() const;
  std::optional<QByteArray> fromDisk(const QString& name);
  void toDisk(const QString& name, const QByteArray& bytes);
  QString fileOf(const QString& name) const;

  std::shared_ptr<HttpClient> http_;
  QString base_;
  QHash<QString, QByteArray> bytes_;
  QList<QString> order_;  // most recent first
  qint64 total_ = 0;
  QString folder_;
  bool indexLoaded_ = false;
  QHash<QString, QDateTime> stored_;  // name -> when it was written
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// The folder of the kept artwork; empty keeps none on disk. Start-up gives defaultPillArtFolder().
extern const Provider<QString> pillArtFolderProvider;
// "vemba_pill_art" in the user's cache folder.
inline QString defaultPillArtFolder() {
  const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  return base.isEmpty() ? QString() : base + QStringLiteral("/vemba_pill_art");
}

extern const Provider<std::shared_ptr<PillArtCache>> pillArtCacheProvider;

}  // namespace vemba
