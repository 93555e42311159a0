/*
 * Keeps media bytes in a list ordered by use, with a hash map from id to list position. A miss
 * files an entry and then starts the loader, so later callers wait on the same completer; success
 * fills the entry and failure takes it out again. The list and the map must change together,
 * because the map holds iterators into the list.
 */
#include "features/media/data/media_bytes_cache.h"

#include "core/async/fire_and_log.h"

namespace vemba {

MediaBytesCache::MediaBytesCache(Loader loader, int capacity) : loader_(std::move(loader)), capacity_(capacity) {}

// Splicing moves the node without copying it, so the iterator kept in the index stays valid.
void MediaBytesCache::touch(Order::iterator it) { order_.splice(order_.end(), order_, it); }

void MediaBytesCache::insert(const QString& id, std::shared_ptr<Entry> entry) {
  if (auto found = index_.find(id); found != index_.end()) {
    order_.erase(found->second);
    index_.erase(found);
  }
  order_.emplace_back(id, std::move(entry));
  index_[id] = std::prev(order_.end());
  trim();
}

void MediaBytesCache::trim() {
  while (static_cast<int>(order_.size()) > capacity_) {
    // The index goes first, because the key it is erased by lives in the list node. An evicted
    // entry that is still loading is held by its load, so its waiters still get their bytes.
    index_.erase(order_.front().first);
    order_.pop_front();
  }
}

Future<QByteArray> MediaBytesCache::get(const QString& id) {
  if (auto found = index_.find(id); found != index_.end()) {
    touch(found->second);
    return found->second->second->loading.future();
  }
  auto entry = std::make_shared<Entry>();
  Future<QByteArray> pending = entry->loading.future();
  // Filed before the load starts: a loader that fails at once must find the entry to remove it, or
  // the failure would answer later lookups too.
  insert(id, entry);
  fireAndLog(load(alive_, loader_, id, entry), QStringLiteral("[media] load failed"));
  return pending;
}

// Static, with its own copy of the loader, since the cache may be destroyed during the download;
// the weak pointer then no longer locks and only the waiters are told.
QCoro::Task<> MediaBytesCache::load(std::weak_ptr<MediaBytesCache*> self, Loader loader, QString id,
                                    std::shared_ptr<Entry> entry) {
  try {
    QCoro::Task<QByteArray> loading = loader(id);
    QByteArray bytes = co_await std::move(loading);
    entry->bytes = bytes;
    entry->loading.complete(std::move(bytes));
  } catch (...) {
    // Only this download's own entry goes: a newer one for the id (put after an upload) stays.
    if (auto alive = self.lock()) {
      MediaBytesCache* cache = *alive;
      if (auto found = cache->index_.find(id); found != cache->index_.end() && found->second->second == entry) {
        cache->order_.erase(found->second);
        cache->index_.erase(found);
      }
    }
    entry->loading.completeError(std::current_exception());
  }
}

std::optional<QByteArray> MediaBytesCache::peek(const QString& id) const {
  const auto found = index_.find(id);
  if (found == index_.end()) return std::nullopt;
  // Also none while the entry is still loading, just as for an unknown id.
  return found->second->second->bytes;
}

void MediaBytesCache::put(const QString& id, QByteArray bytes) {
  auto entry = std::make_shared<Entry>();
  entry->bytes = bytes;
  entry->loading.complete(std::move(bytes));
  insert(id, std::move(entry));
}

}  // namespace vemba
