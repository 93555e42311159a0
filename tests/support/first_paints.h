#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace vemba::test {

// When each named widget first painted: the milliseconds since `started` and the frame of one window,
// counted from 1. A frame is one pass of the window's painting (its exposure, or an update request to it
// or to one of its widgets), which paints all that is due in one go: widgets first painted in the same
// frame reached the screen together.
class FirstPaints : public QObject {
public:
  explicit FirstPaints(QWidget* window, QElapsedTimer started = {}) : window_(window), started_(started) {
    if (!started_.isValid()) started_.start();
    QCoreApplication::instance()->installEventFilter(this);
    // The application's filters do not see every update request of the window itself.
    window->installEventFilter(this);
  }
  ~FirstPaints() override { QCoreApplication::instance()->removeEventFilter(this); }

  // 0 while the widget has not painted.
  int frameOf(const QString& name) const { return frame_.value(name, 0); }
  // -1 while the widget has not painted.
  qint64 msOf(const QString& name) const { return ms_.value(name, -1); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (startsFrame(watched, event) && event != counted_) {
      counted_ = event;  // the same event may come through both filters
      ++frames_;
    }
    if (event->type() == QEvent::Paint) {
      counted_ = nullptr;
      if (const QString name = watched->objectName(); !name.isEmpty() && !frame_.contains(name)) {
        frame_.insert(name, frames_);
        ms_.insert(name, started_.elapsed());
      }
    }
    return false;
  }

private:
  bool startsFrame(QObject* watched, QEvent* event) const {
    if (!window_) return false;
    if (event->type() == QEvent::Expose) return watched == window_->windowHandle();
    if (event->type() != QEvent::UpdateRequest) return false;
    const auto* widget = qobject_cast<const QWidget*>(watched);
    return widget && widget->window() == window_;
  }

  QPointer<QWidget> window_;
  QElapsedTimer started_;
  int frames_ = 0;
  const QEvent* counted_ = nullptr;
  QHash<QString, int> frame_;
  QHash<QString, qint64> ms_;
};

}  // namespace vemba::test
