#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/async/completer.h"
#include "core/container/container.h"
#include "features/browser/data/frame_file_service.h"

namespace vemba {

// One user's frame images on disk: a folder of files named by a hash of their address and an index
// (index.json) of what each file holds and when it was stored and last used. Kept across restarts; a
// file goes stale after the stale period, and past the object limit the least recently used go first.
// The folder and the files are the user's alone (0700 / 0600).
class VembaFrameCacheManager : public std::enable_shared_from_this<VembaFrameCacheManager> {
public:
  struct Settings {
    std::chrono::hours stalePeriod{24 * 7};
    int maxObjects = 400;
    // A download past this many bytes fails: no frame is that large.
    qint64 maxBytes = 20 * 1024 * 1024;
  };

  VembaFrameCacheManager(QString key, QString root, std::shared_ptr<FrameFileService> files, Settings settings);
  VembaFrameCacheManager(QString key, QString root, std::shared_ptr<FrameFileService> files)
      : VembaFrameCacheManager(std::move(key), std::move(root), std::move(files), Settings()) {}

  // "vemba_frames_" + the first 16 hex digits of the uid's SHA-256; "vemba_frames_signed_out" without one.
  static QString keyFor(const std::optional<QString>& uid);

  const QString& key() const { return key_; }
  QString folder() const;
  // The image bytes kept for the address while they are fresh, else downloaded (at most fetchLimit at
  // a time) and kept. Throws when the download fails, answers other than 2xx, or is too large.
  QCoro::Task<QByteArray> bytes(QString url);
  // Removes every kept file and the index. Never fails.
  QCoro::Task<> emptyCache();
  // Later reads fail; what runs finishes.
  QCoro::Task<> dispose();
  int objectCount();

private:
  struct Entry {
    QString file;
    qint64 storedMs = 0;
    qint64 usedMs = 0;
  };

  void load();
  void save();
  void evict();
  QCoro::Task<> acquire();
  void release();
  QCoro::Task<QByteArray> download(QString url);

  QString key_;
  QString root_;
  std::shared_ptr<FrameFileService> files_;
  Settings settings_;
  bool loaded_ = false;
  bool disposed_ = false;
  QHash<QString, Entry> entries_;
  int running_ = 0;
  std::deque<Completer<>> waiting_;
};

// The open stores, by store key. Emptying a key runs after the emptying before it; a key with no open
// store is emptied through one that fetches nothing. Opening a key again forgets its emptying (which
// still runs to its end) and gives a working store.
class FrameStores {
public:
  using Builder =
      std::function<std::shared_ptr<VembaFrameCacheManager>(const QString& key, std::shared_ptr<FrameFileService>)>;

  explicit FrameStores(Builder builder) : builder_(std::move(builder)) {}

  std::shared_ptr<VembaFrameCacheManager> open(const QString& key, std::shared_ptr<FrameFileService> files);
  // Never fails; the same pending emptying again when the key has no open store.
  Future<> empty(QString key);

private:
  Builder builder_;
  QHash<QString, std::shared_ptr<VembaFrameCacheManager>> open_;
  QHash<QString, Future<>> emptying_;
};

// Where the stores keep their folders: the user's cache location; tests give their own.
extern const Provider<QString> frameCacheFolderProvider;
// Builds a store from a key and a file service.
extern const Provider<FrameStores::Builder> frameCacheBuilderProvider;
extern const Provider<std::shared_ptr<FrameStores>> frameStoresProvider;

}  // namespace vemba
