#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <unordered_map>

#include <QCoro/QCoroTask>

#include "core/async/completer.h"

namespace vemba {

// The bytes of the most recently used media, by id. Lookups of an id that is still loading share its
// one download; a failed download forgets only its own entry, so the next lookup starts afresh.
class MediaBytesCache {
public:
  using Loader = std::function<QCoro::Task<QByteArray>(QString id)>;
  static constexpr int kCapacity = 32;

  explicit MediaBytesCache(Loader loader, int capacity = kCapacity);

  // The bytes, from memory or the loader; counts as a use.
  Future<QByteArray> get(const QString& id);
  // The bytes already here, or none; not a use.
  std::optional<QByteArray> peek(const QString& id) const;
  // Bytes just uploaded, as the newest entry.
  void put(const QString& id, QByteArray bytes);
  int size() const { return static_cast<int>(order_.size()); }

private:
  struct Entry {
    Completer<QByteArray> loading;
    std::optional<QByteArray> bytes;
  };
  using Order = std::list<std::pair<QString, std::shared_ptr<Entry>>>;

  void touch(Order::iterator it);
  void insert(const QString& id, std::shared_ptr<Entry> entry);
  void trim();
  static QCoro::Task<> load(std::weak_ptr<MediaBytesCache*> self, Loader loader, QString id, std::shared_ptr<Entry> entry);

  Loader loader_;
  int capacity_;
  Order order_;  // least recently used first
  std::unordered_map<QString, Order::iterator> index_;
  std::shared_ptr<MediaBytesCache*> alive_ = std::make_shared<MediaBytesCache*>(this);
};

}  // namespace vemba
