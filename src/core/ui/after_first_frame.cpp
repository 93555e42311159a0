#include "core/ui/after_first_frame.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace vemba {
namespace {

class FirstFrameWatch : public QObject {
public:
  FirstFrameWatch(QWidget& window, std::function<void()> work, int latestMs)
      : QObject(&window), window_(&window), work_(std::move(work)) {
    QCoreApplication::instance()->installEventFilter(this);
    QTimer::singleShot(latestMs, this, [this] { run(); });
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !queued_ && showsScreen(watched)) {
      queued_ = true;
      // The paint runs after the filter returns; a turn later the frame has reached the screen.
      QMetaObject::invokeMethod(
          this, [this] { QTimer::singleShot(0, this, [this] { run(); }); }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
  }

private:
  bool showsScreen(QObject* watched) const {
    const auto* widget = qobject_cast<const QWidget*>(watched);
    return widget && widget->window() == window_ && widget->property(kPageNameProperty).isValid();
  }

  void run() {
    if (done_) return;
    done_ = true;
    QCoreApplication::instance()->removeEventFilter(this);
    auto work = std::move(work_);
    deleteLater();
    if (work) work();
  }

  QWidget* window_;
  std::function<void()> work_;
  bool queued_ = false;
  bool done_ = false;
};

class FirstScreenShow : public QObject {
public:
  FirstScreenShow(QWidget& window, int latestMs) : QObject(&window), window_(&window) {
    QCoreApplication::instance()->installEventFilter(this);
    QTimer::singleShot(latestMs, this, [this] { show(); });
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::DynamicPropertyChange && !queued_ &&
        static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == kPageNameProperty) {
      const auto* widget = qobject_cast<const QWidget*>(watched);
      if (widget && widget->window() == window_) {
        queued_ = true;
        // The page is still being put together while its name is set: show once this turn is done.
        QMetaObject::invokeMethod(this, [this] { show(); }, Qt::QueuedConnection);
      }
    }
    return QObject::eventFilter(watched, event);
  }

private:
  void show() {
    if (done_) return;
    done_ = true;
    QCoreApplication::instance()->removeEventFilter(this);
    window_->show();
    deleteLater();
  }

  QWidget* window_;
  bool queued_ = false;
  bool done_ = false;
};

}  // namespace

void showWithFirstScreen(QWidget& window, int latestMs) {
  for (const QWidget* child : window.findChildren<QWidget*>()) {
    if (child->property(kPageNameProperty).isValid()) {
      window.show();
      return;
    }
  }
  new FirstScreenShow(window, latestMs);
}

void afterFirstFrame(QWidget& window, std::function<void()> work, int latestMs) {
  new FirstFrameWatch(window, std::move(work), latestMs);
}

}  // namespace vemba
