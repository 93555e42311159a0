/*
 * Turns the bytes of a stored frame into a picture, scaled down as it is read; the off-thread form
 * runs the same decode on a pool thread and hands the result back through the application's event
 * loop.
 */
#include "features/browser/presentation/frame_decode.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QThreadPool>

#include "core/async/completer.h"

namespace vemba {

QImage decodeFrame(const QByteArray& bytes, std::optional<int> width) {
  QByteArray copy = bytes;
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // In MiB, of the picture as it is allocated: 40 megapixels at 4 bytes each.
  reader.setAllocationLimit(static_cast<int>(kMaxFramePixels * 4 / (1024 * 1024)) + 1);
  // Asked for before any pixels are decoded; a format that cannot report its size gives an invalid
  // one and ends as a null image.
  const QSize natural = reader.size();
  if (!natural.isValid() || static_cast<qint64>(natural.width()) * natural.height() > kMaxFramePixels) return {};
  if (width && *width > 0 && *width < natural.width()) {
    // Multiplied in 64 bits and kept to at least one row: 1600 × 1000 at width 800 gives 500,
    // while 4000 × 1 would give 0 and becomes 1.
    const int height = std::max(1, static_cast<int>(qint64(natural.height()) * *width / natural.width()));
    reader.setScaledSize(QSize(*width, height));
  }
  return reader.read();
}

QCoro::Task<QImage> decodeFrameOffThread(QByteArray bytes, std::optional<int> width) {
  Completer<QImage> decoded;
  QThreadPool::globalInstance()->start([bytes = std::move(bytes), width, decoded]() mutable {
    QImage image = decodeFrame(bytes, width);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [decoded, image]() mutable { decoded.complete(std::move(image)); },
        Qt::QueuedConnection);
  });
  Future<QImage> pending = decoded.future();
  co_return co_await pending;
}

}  // namespace vemba
