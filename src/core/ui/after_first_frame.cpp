#include "core/ui/after_first_frame.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>

#include <vector>

namespace vemba {
namespace {

// One per window until its first screen paints: every work asked for by then waits in it, so that the
// application's events (thousands before that frame) pass one filter, not one per work.
class FirstFrameWatch : public QObject {
public:
  explicit FirstFrameWatch(QWidget& window) : QObject(&window), window_(&window) {
    setObjectName(QStringLiteral("vemba-first-frame-watch"));
    QCoreApplication::instance()->installEventFilter(this);
  }

  static FirstFrameWatch* of(QWidget& window) {
    for (QObject* child : window.children())
      if (auto* watch = dynamic_cast<FirstFrameWatch*>(child); watch && !watch->done_) return watch;
    return new FirstFrameWatch(window);
  }

  void add(std::function<void()> work, int latestMs) {
    works_.push_back(std::move(work));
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
    if (!watched->isWidgetType()) return false;
    const auto* widget = static_cast<const QWidget*>(watched);
    return widget->window() == window_ && widget->property(kPageNameProperty).isValid();
  }

  void run() {
    if (done_) return;
    done_ = true;
    QCoreApplication::instance()->removeEventFilter(this);
    std::vector<std::function<void()>> works = std::move(works_);
    deleteLater();
    // In the order they were asked for; a work may ask for more, which waits for the next screen.
    for (std::function<void()>& work : works)
      if (work) work();
  }

  QWidget* window_;
  std::vector<std::function<void()>> works_;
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
  FirstFrameWatch::of(window)->add(std::move(work), latestMs);
}

}  // namespace vemba
