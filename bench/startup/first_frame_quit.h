#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <cstdio>
#include <ctime>
#include <sys/resource.h>

// Ends the process once the watched window has painted its first frame. Compiled only into the start-up
// benchmark's programs: the shipped program has no way to reach it.
//
// At that moment it writes one line to standard output, "first-frame <monotonic ms> <cpu ms> <peak rss KiB>",
// so the benchmark can tell the way to the first frame from the tear-down that follows it.
class FirstFrameQuit : public QObject {
public:
  explicit FirstFrameQuit(QWidget* window) : QObject(window) { window->installEventFilter(this); }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The paint runs after the filter returns; the queued quit comes once it has reached the screen.
    if (event->type() == QEvent::Paint && !done_) {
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

  bool done_ = false;
};
