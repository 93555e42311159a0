#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

// Ends the process once the watched window has painted its first frame. Compiled only into the start-up
// benchmark's programs: the shipped program has no way to reach it.
class FirstFrameQuit : public QObject {
public:
  explicit FirstFrameQuit(QWidget* window) : QObject(window) { window->installEventFilter(this); }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The paint runs after the filter returns; the queued quit comes once it has reached the screen.
    if (event->type() == QEvent::Paint && !done_) {
      done_ = true;
      QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
  }

private:
  bool done_ = false;
};
