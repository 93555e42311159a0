#include "core/ui/after_first_frame.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace vemba {
namespace {

class FirstFrameWatch : public QObject {
public:
  FirstFrameWatch(QWidget& window, std::function<void()> work, int latestMs)
      : QObject(&window), work_(std::move(work)) {
    window.installEventFilter(this);
    QTimer::singleShot(latestMs, this, [this] { run(); });
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !queued_) {
      queued_ = true;
      // The paint runs after the filter returns; a turn later the frame has reached the screen.
      QMetaObject::invokeMethod(
          this, [this] { QTimer::singleShot(0, this, [this] { run(); }); }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
  }

private:
  void run() {
    if (done_) return;
    done_ = true;
    parent()->removeEventFilter(this);
    auto work = std::move(work_);
    deleteLater();
    if (work) work();
  }

  std::function<void()> work_;
  bool queued_ = false;
  bool done_ = false;
};

}  // namespace

void afterFirstFrame(QWidget& window, std::function<void()> work, int latestMs) {
  new FirstFrameWatch(window, std::move(work), latestMs);
}

}  // namespace vemba
