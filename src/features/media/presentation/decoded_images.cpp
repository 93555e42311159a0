/*
 * Serves decoded pictures from a recency list with a hash index into it, and shares a running
 * decode between callers that ask for the same key. The list, the index and the byte count must
 * change together, which store takes care of.
 */
#include "features/media/presentation/decoded_images.h"

#include "core/async/fire_and_log.h"
#include "features/media/data/image_decode.h"

namespace vemba {

std::optional<QImage> DecodedImages::peek(const QString& id, QSize box) const {
  const auto it = index_.constFind(Key{id, box.width(), box.height()});
  if (it == index_.constEnd()) return std::nullopt;
  return (*it)->second;
}

void DecodedImages::store(const Key& key, const QImage& image) {
  if (auto it = index_.find(key); it != index_.end()) {
    held_ -= (*it)->second.sizeInBytes();
    order_.erase(*it);
    index_.erase(it);
  }
  order_.emplace_front(key, image);
  index_.insert(key, order_.begin());
  held_ += image.sizeInBytes();
  // The newest picture stays even when it alone exceeds the budget.
  while (held_ > budget_ && order_.size() > 1) {
    held_ -= order_.back().second.sizeInBytes();
    index_.remove(order_.back().first);
    order_.pop_back();
  }
}

Future<QImage> DecodedImages::decode(const QString& id, QSize box, QByteArray bytes, Qt::AspectRatioMode mode) {
  const Key key{id, box.width(), box.height()};
  if (auto it = index_.find(key); it != index_.end()) {
    // Splicing moves the entry to the front without invalidating the iterator kept in the index.
    order_.splice(order_.begin(), order_, *it);
    Completer<QImage> done;
    done.complete(QImage((*it)->second));
    return done.future();
  }
  if (auto it = pending_.constFind(key); it != pending_.constEnd()) return *it;
  Completer<QImage> done;
  // Registered before the task starts, since QCoro tasks run at once and the task removes this
  // entry itself.
  pending_.insert(key, done.future());
  auto run = [](DecodedImages* self, std::shared_ptr<bool> alive, Key key, QByteArray bytes, QSize box,
                Qt::AspectRatioMode mode, Completer<QImage> done) -> QCoro::Task<> {
    QCoro::Task<QImage> decoding = decodeImageOffThread(std::move(bytes), box, mode);
    QImage image = co_await std::move(decoding);
    // The cache may be destroyed during the decode; the shared flag tells, and waiting callers
    // still get their picture.
    if (*alive) {
      self->pending_.remove(key);
      if (!image.isNull()) self->store(key, image);
    }
    done.complete(std::move(image));
  };
  fireAndLog(run(this, alive_, key, std::move(bytes), box, mode, done), QStringLiteral("[media] decode failed"));
  return done.future();
}

}  // namespace vemba
