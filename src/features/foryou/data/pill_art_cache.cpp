/*
 * Picture bytes are looked up by path in a memory map bounded by total size, then in a folder of
 * files with a JSON index of write times, and last over HTTP. A disk hit is copied into memory,
 * and a fetched picture goes into both. The index is loaded once, on the first disk use, and saved
 * again when an entry is added or expires. A file without an index entry counts as absent.
 */
#include "features/foryou/data/pill_art_cache.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

#include "core/async/clock.h"
#include "core/utils/json.h"
#include <QUrl>

namespace vemba {

bool PillArtCache::isPillArtPath(const QString& path) {
  // The last segment later becomes a file name, so the class admits no slash. \A and \z pin the
  // whole text, whereas $ would also match before a final newline. The ".." test is separate
  // because the class allows dots, so "a..png" is refused too.
  static const QRegularExpression plain(QStringLiteral("\\A/v1/pill-art/[A-Za-z0-9._-]+\\z"));
  // "." alone would name the folder itself once the picture is kept on disk.
  return plain.match(path).hasMatch() && !path.contains(QStringLiteral("..")) && !path.endsWith(QStringLiteral("/."));
}

namespace {

// "/v1/pill-art/sun.png" gives "sun.png", which is both the file name and the index key.
QString pillArtName(const QString& path) { return path.mid(path.lastIndexOf(u'/') + 1); }

}  // namespace

QString PillArtCache::fileOf(const QString& name) const { return folder_ + QStringLiteral("/files/") + name; }

void PillArtCache::loadIndex() {
  if (indexLoaded_) return;
  // Set before the file is opened, so a missing or unreadable index is not tried again and the
  // cache goes on with no entries.
  indexLoaded_ = true;
  QFile file(folder_ + QStringLiteral("/index.json"));
  if (!file.open(QIODevice::ReadOnly) || file.size() > 256 * 1024) return;
  try {
    const Json index = Json::parse(file.readAll().toStdString());
    if (!index.is_object()) return;
    for (auto it = index.begin(); it != index.end(); ++it) {
      const QString name = QString::fromStdString(it.key());
      // Names from the index are held to the same rule as requested paths, since they are joined
      // into file paths that get opened and removed.
      if (!isPillArtPath(QStringLiteral("/v1/pill-art/") + name) || !it.value().is_string()) continue;
      const QDateTime at = QDateTime::fromString(QString::fromStdString(it.value().get<std::string>()), Qt::ISODateWithMs);
      if (at.isValid()) stored_.insert(name, at);
    }
  } catch (...) {
    stored_.clear();  // an unreadable index keeps nothing
  }
}

void PillArtCache::saveIndex() const {
  Json index = Json::object();
  for (auto it = stored_.constBegin(); it != stored_.constEnd(); ++it)
    index[it.key().toStdString()] = it.value().toString(Qt::ISODateWithMs).toStdString();
  // QSaveFile writes to a temporary file and replaces the target on commit, so an interrupted save
  // leaves the previous index whole.
  QSaveFile file(folder_ + QStringLiteral("/index.json"));
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(QByteArray::fromStdString(index.dump()));
  file.commit();
}

QStringList PillArtCache::diskNames() {
  if (folder_.isEmpty()) return {};
  loadIndex();
  QStringList names = stored_.keys();
  std::sort(names.begin(), names.end(), [this](const QString& a, const QString& b) {
    // Equal times are ordered by name, because the keys of a QHash come in no fixed order and
    // eviction would otherwise vary between runs.
    return stored_.value(a) < stored_.value(b) || (stored_.value(a) == stored_.value(b) && a < b);
  });
  return names;
}

std::optional<QByteArray> PillArtCache::fromDisk(const QString& name) {
  if (folder_.isEmpty()) return std::nullopt;
  loadIndex();
  auto it = stored_.constFind(name);
  if (it == stored_.constEnd()) return std::nullopt;
  // An entry aged exactly kKeepSeconds, which is 365 days of 86400 seconds, is already too old.
  // File, entry and saved index are dropped together, and the caller goes on to fetch.
  if (it.value().secsTo(Clock::current().now()) >= kKeepSeconds) {
    QFile::remove(fileOf(name));
    stored_.remove(name);
    saveIndex();
    return std::nullopt;
  }
  QFile file(fileOf(name));
  // A missing, empty or oversized file reads as none while its entry stays; a successful fetch
  // afterwards writes both anew.
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes || file.size() == 0) return std::nullopt;
  return file.readAll();
}

void PillArtCache::toDisk(const QString& name, const QByteArray& bytes) {
  if (folder_.isEmpty() || bytes.size() > kMaxFileBytes) return;
  loadIndex();
  if (!QDir().mkpath(folder_ + QStringLiteral("/files"))) return;
  QSaveFile file(fileOf(name));
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(bytes);
  if (!file.commit()) return;
  // Recorded only once the file is in place, so a failed write adds no entry. Storing a name again
  // renews its time.
  stored_.insert(name, Clock::current().now());
  const QStringList oldestFirst = diskNames();
  // With 201 names and a limit of 200, i = 0 passes the test (200 < 201) and i = 1 does not, so
  // one picture goes. The list is a copy, so removing from stored_ does not disturb the loop.
  for (qsizetype i = 0; i + kMaxDiskEntries < oldestFirst.size(); ++i) {
    QFile::remove(fileOf(oldestFirst.at(i)));
    stored_.remove(oldestFirst.at(i));
  }
  saveIndex();
}

std::optional<QByteArray> PillArtCache::kept(const QString& path) const {
  auto it = bytes_.constFind(path);
  if (it == bytes_.constEnd()) return std::nullopt;
  return it.value();
}

void PillArtCache::keep(const QString& path, const QByteArray& bytes) {
  // total_ must equal the summed sizes in bytes_, and order_ must hold each path once. A replaced
  // picture therefore gives back its old size and place before the new ones are added.
  if (bytes_.contains(path)) {
    order_.removeOne(path);
    total_ -= bytes_.value(path).size();
  }
  bytes_.insert(path, bytes);
  order_.prepend(path);
  total_ += bytes.size();
  // The picture just added is at the front and is kept even if it alone exceeds the cap.
  while (total_ > kMaxBytes && order_.size() > 1) {
    const QString oldest = order_.takeLast();
    total_ -= bytes_.take(oldest).size();
  }
}

QCoro::Task<std::optional<QByteArray>> PillArtCache::bytes(QString path) {
  if (!isPillArtPath(path)) co_return std::nullopt;
  if (auto it = bytes_.constFind(path); it != bytes_.constEnd()) {
    const QByteArray found = it.value();
    // Moving the path to the front makes keep evict it last.
    order_.removeOne(path);
    order_.prepend(path);
    co_return std::optional<QByteArray>(found);
  }
  if (std::optional<QByteArray> kept = fromDisk(pillArtName(path))) {
    // Only memory is updated here. The stored time is not renewed, so the year on disk runs from
    // the fetch and not from the last use.
    keep(path, *kept);
    co_return std::optional<QByteArray>(*kept);
  }
  HttpRequest request;
  request.url = QUrl(fullUrl(path));
  request.maxBodyBytes = kMaxFileBytes;
  auto http = http_;
  // The cache may be destroyed while the request runs. The coroutine keeps the client through its
  // own copy and touches no member after the await until this marker shows the cache still exists.
  const std::weak_ptr<int> alive = alive_;
  std::optional<QByteArray> result;
  try {
    const HttpResponse response = co_await http->send(request);
    if (response.status == 200 && !response.body.isEmpty()) result = response.body;
  } catch (...) {
    result.reset();
  }
  // If the cache is gone, the caller still gets the bytes but nothing is stored.
  if (result && !alive.expired()) {
    keep(path, *result);
    toDisk(pillArtName(path), *result);
  }
  co_return std::optional<QByteArray>(result);
}

const Provider<QString> pillArtFolderProvider =
    Provider<QString>("pillArtFolderProvider", [](Ref&) { return QString(); });

const Provider<std::shared_ptr<PillArtCache>> pillArtCacheProvider =
    Provider<std::shared_ptr<PillArtCache>>("pillArtCacheProvider", [](Ref& ref) {
      // The uid is not used as a value; watching it builds a new cache when the user changes, with
      // empty memory over the same disk folder.
      ref.watch(currentUidProvider);
      return std::make_shared<PillArtCache>(ref.watch(httpClientProvider), ref.watch(apiBaseUrlProvider),
                                            ref.watch(pillArtFolderProvider));
    });

}  // namespace vemba
