#include "features/media/data/image_decode.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QThreadPool>

#include "core/async/completer.h"

namespace vemba {

QImage decodeImage(const QByteArray& bytes, QSize box, Qt::AspectRatioMode mode) {
  QByteArray copy = bytes;
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAllocationLimit(kDecodeLimitMiB);
  reader.setAutoTransform(true);
  const QSize natural = reader.size();
  if (!natural.isValid()) return reader.read();
  // A claimed size past what the limit could ever hold is refused before any decoding.
  if (static_cast<qint64>(natural.width()) * natural.height() > qint64(kDecodeLimitMiB) * 1024 * 1024) return {};
  if (!box.isEmpty()) {
    const QSize target = natural.scaled(box, mode).expandedTo(QSize(1, 1));
    if (target.width() < natural.width()) reader.setScaledSize(target);
  }
  return reader.read();
}

QCoro::Task<QImage> decodeImageOffThread(QByteArray bytes, QSize box, Qt::AspectRatioMode mode) {
  Completer<QImage> decoded;
  // The result comes back through the application object, which outlives the worker and the caller.
  QThreadPool::globalInstance()->start([bytes = std::move(bytes), box, mode, decoded]() mutable {
    QImage image = decodeImage(bytes, box, mode);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [decoded, image]() mutable { decoded.complete(std::move(image)); },
        Qt::QueuedConnection);
  });
  Future<QImage> pending = decoded.future();
  co_return co_await pending;
}

}  // namespace vemba
