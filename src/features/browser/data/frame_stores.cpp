/*
 * Keeps downloaded frame images in one folder per key, with an in-memory table that is mirrored to
 * an index file. A read loads the index on first use, serves a fresh file from disk, or else waits
 * for a download slot, fetches, writes the file and then records it. Public coroutines that touch
 * the folder hold a shared pointer to their manager, so it outlives their suspensions. FrameStores
 * maps keys to open managers and remembers emptyings, so that repeated requests share one result.
 */
#include "features/browser/data/frame_stores.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>
#include <stdexcept>

#include "core/async/clock.h"
#include "core/async/fire_and_log.h"
#include "core/utils/debug_log.h"
#include "core/utils/error_text.h"

namespace vemba {

namespace {

constexpr QFile::Permissions kOwnerDir = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions kOwnerFile = QFile::ReadOwner | QFile::WriteOwner;

qint64 nowMs() { return Clock::current().now().toMSecsSinceEpoch(); }

// The hash gives a name of fixed length and plain characters whatever the address contains. load()
// recomputes it to check the index, so a change here makes it ignore every entry written before.
QString fileNameFor(const QString& url) {
  return QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256).toHex().left(40)) +
         QStringLiteral(".img");
}

// Permissions are set even when the folder already exists; parent folders made on the way are not
// changed.
bool makeOwnerFolder(const QString& path) {
  if (!QDir().mkpath(path)) return false;
  return QFile::setPermissions(path, kOwnerDir);
}

}  // namespace

VembaFrameCacheManager::VembaFrameCacheManager(QString key, QString root, std::shared_ptr<FrameFileService> files,
                                               Settings settings)
    : key_(std::move(key)), root_(std::move(root)), files_(std::move(files)), settings_(settings) {}

QString VembaFrameCacheManager::keyFor(const std::optional<QString>& uid) {
  if (!uid || uid->isEmpty()) return QStringLiteral("vemba_frames_signed_out");
  const QByteArray digest = QCryptographicHash::hash(uid->toUtf8(), QCryptographicHash::Sha256).toHex();
  return QStringLiteral("vemba_frames_") + QString::fromLatin1(digest.left(16));
}

QString VembaFrameCacheManager::folder() const { return root_ + u'/' + key_; }

void VembaFrameCacheManager::load() {
  if (loaded_) return;
  // Set before the read, so a missing or unreadable index is tried once and then counts as empty.
  loaded_ = true;
  QFile file(folder() + QStringLiteral("/index.json"));
  if (!file.open(QIODevice::ReadOnly)) return;
  // The index is ours, but a damaged one is only a cold cache.
  const QJsonDocument doc = QJsonDocument::fromJson(file.read(8 * 1024 * 1024));
  for (const QJsonValue& value : doc.object().value(QStringLiteral("entries")).toArray()) {
    const QJsonObject item = value.toObject();
    const QString url = item.value(QStringLiteral("url")).toString();
    const QString name = item.value(QStringLiteral("file")).toString();
    // Only names this store gives: nothing in the index can point outside the folder.
    if (url.isEmpty() || name != fileNameFor(url)) continue;
    entries_.insert(url, Entry{name, static_cast<qint64>(item.value(QStringLiteral("stored")).toDouble()),
                               static_cast<qint64>(item.value(QStringLiteral("used")).toDouble())});
  }
  // Entries may have gone stale since the index was written, so they are dropped before the first
  // lookup.
  evict();
}

void VembaFrameCacheManager::save() {
  if (!makeOwnerFolder(folder())) return;
  QJsonArray list;
  // Times are written as doubles, which hold whole milliseconds exactly up to 2^53, far beyond
  // present dates.
  for (auto it = entries_.cbegin(); it != entries_.cend(); ++it)
    list.append(QJsonObject{{QStringLiteral("url"), it.key()},
                            {QStringLiteral("file"), it->file},
                            {QStringLiteral("stored"), static_cast<double>(it->storedMs)},
                            {QStringLiteral("used"), static_cast<double>(it->usedMs)}});
  // QSaveFile writes to a temporary file and replaces the old index on commit, so an interrupted
  // write leaves the old one in place.
  QSaveFile file(folder() + QStringLiteral("/index.json"));
  if (!file.open(QIODevice::WriteOnly)) return;
  file.setPermissions(kOwnerFile);
  file.write(QJsonDocument(QJsonObject{{QStringLiteral("entries"), list}}).toJson(QJsonDocument::Compact));
  file.commit();
}

// Age goes first, then count. Stale files are removed whatever the number kept; only if too many
// remain are the least recently used dropped.
void VembaFrameCacheManager::evict() {
  const qint64 staleBefore = nowMs() - std::chrono::duration_cast<std::chrono::milliseconds>(settings_.stalePeriod).count();
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->storedMs < staleBefore) {
      QFile::remove(folder() + u'/' + it->file);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
  if (entries_.size() <= settings_.maxObjects) return;
  QList<std::pair<qint64, QString>> byUse;
  for (auto it = entries_.cbegin(); it != entries_.cend(); ++it) byUse.append({it->usedMs, it.key()});
  // Pairs sort by last use and then by address. With 403 entries and a limit of 400, the first
  // three go.
  std::sort(byUse.begin(), byUse.end());
  for (qsizetype i = 0; i < byUse.size() && entries_.size() > settings_.maxObjects; ++i) {
    QFile::remove(folder() + u'/' + entries_.value(byUse[i].second).file);
    entries_.remove(byUse[i].second);
  }
}

int VembaFrameCacheManager::objectCount() {
  load();
  return static_cast<int>(entries_.size());
}

// Returns with a slot held, which must be given back by one release(). A limit below 1 counts as
// 1, since otherwise every caller would wait forever.
QCoro::Task<> VembaFrameCacheManager::acquire() {
  if (running_ < std::max(1, files_->fetchLimit())) {
    ++running_;
    co_return;
  }
  Completer<> turn;
  waiting_.push_back(turn);
  // The caller wakes already owning a slot, so running_ is not raised here.
  co_await turn.future();
}

void VembaFrameCacheManager::release() {
  if (!waiting_.empty()) {
    // The slot passes straight to the next in line.
    Completer<> next = waiting_.front();
    // Removed before it is completed, so the queue is already right if completing resumes the
    // waiter at once.
    waiting_.pop_front();
    next.complete();
    return;
  }
  // Only reached with nobody waiting. With ten running and one waiting, a release leaves running_
  // at ten; the next one lowers it to nine.
  --running_;
}

QCoro::Task<QByteArray> VembaFrameCacheManager::download(QString url) {
  auto self = shared_from_this();
  co_await acquire();
  // Declared after acquire(), so only a held slot is released, on return and on every throw below.
  // It is destroyed before self, so the manager still exists when its destructor runs.
  struct Slot {
    VembaFrameCacheManager* owner;
    ~Slot() { owner->release(); }
  } slot{this};
  FrameFetch fetch = co_await files_->get(url, HttpHeaders());
  if (!fetch.reply) throw std::runtime_error("no reply");
  const int status = fetch.reply->status();
  if (status < 200 || status > 299) {
    fetch.reply->cancel();
    throw std::runtime_error("frame download failed (" + std::to_string(status) + ")");
  }
  const QByteArray declared = headerValue(fetch.reply->headers(), "Content-Length");
  bool ok = false;
  // Refuses a declared oversize before reading the body. If the length is missing or not a number,
  // ok is false and the running count below sets the limit.
  if (const qint64 length = declared.toLongLong(&ok); ok && length > settings_.maxBytes) {
    fetch.reply->cancel();
    throw std::runtime_error("frame too large");
  }
  QByteArray body;
  while (const std::optional<QByteArray> chunk = co_await fetch.reply->nextWithin(std::chrono::seconds(30))) {
    body += *chunk;
    if (body.size() > settings_.maxBytes) {
      fetch.reply->cancel();
      throw std::runtime_error("frame too large");
    }
  }
  co_return body;
}

QCoro::Task<QByteArray> VembaFrameCacheManager::bytes(QString url) {
  auto self = shared_from_this();
  if (disposed_) throw std::logic_error("frame store closed");
  load();
  // Nothing suspends between this lookup and the erase below, so no other call can invalidate the
  // iterator.
  if (auto it = entries_.find(url); it != entries_.end()) {
    const qint64 staleBefore =
        nowMs() - std::chrono::duration_cast<std::chrono::milliseconds>(settings_.stalePeriod).count();
    QFile file(folder() + u'/' + it->file);
    if (it->storedMs >= staleBefore && file.open(QIODevice::ReadOnly)) {
      // Only the last use moves. The stored time stays, so frequent reading does not keep an image
      // past the stale period.
      it->usedMs = nowMs();
      QByteArray kept = file.readAll();
      save();
      co_return kept;
    }
    // Reached when the entry is stale or its file cannot be opened; both lead to a new download.
    file.remove();
    entries_.erase(it);
  }
  QByteArray body = co_await download(url);
  // The store may have been disposed of during the download. The caller still gets the bytes, but
  // writing them would bring back a folder that was just emptied.
  if (disposed_) co_return body;
  if (makeOwnerFolder(folder())) {
    const QString name = fileNameFor(url);
    QSaveFile out(folder() + u'/' + name);
    if (out.open(QIODevice::WriteOnly)) {
      out.setPermissions(kOwnerFile);
      out.write(body);
      // The entry is added only after the file is in place, so the index does not name a
      // half-written image. If any disk step fails, the bytes are returned without being kept.
      if (out.commit()) {
        const qint64 now = nowMs();
        entries_.insert(url, Entry{name, now, now});
        evict();
        save();
      }
    }
  }
  co_return body;
}

QCoro::Task<> VembaFrameCacheManager::emptyCache() {
  auto self = shared_from_this();
  entries_.clear();
  // Marks the empty table as current, so a later load() does not read an old index back in.
  loaded_ = true;
  // Moved aside first, at once: a store opened for the key meanwhile starts on a fresh folder.
  QDir dir(folder());
  if (!dir.exists()) co_return;
  // The random name keeps emptyings apart, and staying under root_ makes the move a plain rename.
  // If that fails, the folder is deleted where it stands.
  const QString aside = root_ + QStringLiteral("/.emptying-") + QUuid::createUuid().toString(QUuid::Id128);
  if (QDir().rename(folder(), aside))
    QDir(aside).removeRecursively();
  else
    dir.removeRecursively();
  co_return;
}

QCoro::Task<> VembaFrameCacheManager::dispose() {
  disposed_ = true;
  co_return;
}

std::shared_ptr<VembaFrameCacheManager> FrameStores::open(const QString& key, std::shared_ptr<FrameFileService> files) {
  std::shared_ptr<VembaFrameCacheManager> manager = builder_(key, std::move(files));
  // A store already open under this key is replaced in the map, not reused; whoever holds it can
  // go on using it.
  open_.insert(key, manager);
  emptying_.remove(key);
  return manager;
}

namespace {

// Failures of both steps are caught, so done is completed either way and callers waiting on it are
// not left hanging. The manager is held by value until the end.
QCoro::Task<> emptyAfter(std::optional<Future<>> before, std::shared_ptr<VembaFrameCacheManager> manager,
                         Completer<> done) {
  if (before) co_await *before;
  try {
    co_await manager->emptyCache();
  } catch (...) {
    debugLog(QStringLiteral("[frames] emptying a store failed: ") + errorText(std::current_exception()));
  }
  try {
    co_await manager->dispose();
  } catch (...) {
  }
  done.complete();
}

}  // namespace

Future<> FrameStores::empty(QString key) {
  std::shared_ptr<VembaFrameCacheManager> manager = open_.take(key);
  const auto recorded = emptying_.constFind(key);
  // take() removed the store on the first call, so a repeated call lands here and gets the same
  // future, finished or not, until open() clears the record.
  if (!manager && recorded != emptying_.cend()) return *recorded;
  // A folder from an earlier run may still be on disk, so a store is built just to remove it.
  if (!manager) manager = builder_(key, std::make_shared<NoFetch>());
  std::optional<Future<>> before;
  if (recorded != emptying_.cend()) before = *recorded;
  Completer<> done;
  // Recorded before the work starts, so the future can already be found while the emptying runs.
  emptying_.insert(key, done.future());
  fireAndLog(emptyAfter(before, manager, done), QStringLiteral("[frames] emptying failed"));
  return done.future();
}

const Provider<QString> frameCacheFolderProvider("frameCacheFolderProvider", [](Ref&) {
  return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/frames");
});

const Provider<FrameStores::Builder> frameCacheBuilderProvider("frameCacheBuilderProvider", [](Ref& ref) {
  const QString root = ref.watch(frameCacheFolderProvider);
  // The root is captured by value because the builder is called after this provider function, and
  // its ref, are done.
  return FrameStores::Builder([root](const QString& key, std::shared_ptr<FrameFileService> files) {
    return std::make_shared<VembaFrameCacheManager>(key, root, std::move(files));
  });
});

const Provider<std::shared_ptr<FrameStores>> frameStoresProvider(
    "frameStoresProvider", [](Ref& ref) { return std::make_shared<FrameStores>(ref.watch(frameCacheBuilderProvider)); });

}  // namespace vemba
