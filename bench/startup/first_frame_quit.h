#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <cstdio>
#include <ctime>
#include <sys/resource.h>

// Ends the process once the watched window has painted its first frame, or, given `contentPage`, once the
// first page of the window that shows content has painted (the window's own first frame is an empty one
// while the first screen is still being set up). Compiled only into the start-up benchmark's programs: the
// shipped program has no way to reach it.
//
// At that moment it writes one line to standard output, "first-frame <monotonic ms> <cpu ms> <peak rss KiB>",
// so the benchmark can tell the way to the first frame from the tear-down that follows it.
class FirstFrameQuit : public QObject {
public:
  explicit FirstFrameQuit(QWidget* window, bool (*contentPage)(const QWidget*) = nullptr)
      : QObject(window), window_(window), contentPage_(contentPage) {
    if (contentPage_)
      QCoreApplication::instance()->installEventFilter(this);
    else
      window->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The paint runs after the filter returns; the queued quit comes once it has reached the screen.
    if (event->type() == QEvent::Paint && !done_ && counts(watched)) {
      done_ = true;
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [] {
            report();
            QCoreApplication::quit();
          },
          Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
  }

private:
  static void report() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1000 + double(t.tv_usec) / 1000; };
    std::printf("first-frame %.3f %.3f %ld\n", double(now.tv_sec) * 1000 + double(now.tv_nsec) / 1e6,
                ms(usage.ru_utime) + ms(usage.ru_stime), usage.ru_maxrss);
    std::fflush(stdout);
  }

  bool counts(QObject* watched) const {
    if (!contentPage_) return true;
    const auto* widget = qobject_cast<const QWidget*>(watched);
    return widget && widget->window() == window_ && contentPage_(widget);
  }

  QWidget* window_;
  bool (*contentPage_)(const QWidget*);
  bool done_ = false;
};
