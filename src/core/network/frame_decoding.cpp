#include "core/network/frame_decoding.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <exception>
#include <optional>

#include "core/async/completer.h"

namespace vemba {

QCoro::Task<AppEvent> decodeFrame(QByteArray frame) {
  // The answer comes back through the application's event loop: only its thread hands a frame away.
  QCoreApplication* app = QCoreApplication::instance();
  if (frame.size() < kDecodeApartBytes || !app || app->thread() != QThread::currentThread())
    co_return AppEvent::decode(frame);
  Completer<AppEvent> done;
  // The application waits for the global pool's work before it goes, so `app` outlives this.
  QThreadPool::globalInstance()->start([done, frame = std::move(frame), app]() mutable {
    std::optional<AppEvent> event;
    std::exception_ptr error;
    try {
      event = AppEvent::decodeOwned(std::move(frame), kTextApartBytes);
    } catch (...) {
      error = std::current_exception();
    }
    QMetaObject::invokeMethod(
        app,
        [done, event = std::move(event), error]() mutable {
          if (error)
            done.completeError(error);
          else
            done.complete(std::move(*event));
        },
        Qt::QueuedConnection);
  });
  co_return co_await done.future();
}

}  // namespace vemba
