#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>

#include <list>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/async/completer.h"

namespace vemba {

// Pictures decoded at their shown size, the most recently shown kept within a byte budget (a thread of
// 200 photos at 96 px on a 2x screen is about 29 MiB). Decoding runs off the UI thread; views that ask
// for the same picture at the same size while it decodes share the one decode.
class DecodedImages {
public:
  static constexpr qint64 kBudgetBytes = 32 * 1024 * 1024;
  explicit DecodedImages(qint64 budget = kBudgetBytes) : budget_(budget) {}
  ~DecodedImages() { *alive_ = false; }
  DecodedImages(const DecodedImages&) = delete;
  DecodedImages& operator=(const DecodedImages&) = delete;

  std::optional<QImage> peek(const QString& id, QSize box) const;
  Future<QImage> decode(const QString& id, QSize box, QByteArray bytes, Qt::AspectRatioMode mode);
  qint64 heldBytes() const { return held_; }

private:
  struct Key {
    QString id;
    int w = 0;
    int h = 0;
    bool operator==(const Key&) const = default;
  };
  friend size_t qHash(const Key& key, size_t seed) { return qHashMulti(seed, key.id, key.w, key.h); }
  void store(const Key& key, const QImage& image);

  qint64 budget_;
  qint64 held_ = 0;
  std::list<std::pair<Key, QImage>> order_;  // newest first
  QHash<Key, std::list<std::pair<Key, QImage>>::iterator> index_;
  QHash<Key, Future<QImage>> pending_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vemba
