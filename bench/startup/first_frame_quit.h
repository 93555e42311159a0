#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QString>
#include <QWidget>

#include <cstdio>
#include <ctime>
#include <sys/resource.h>

// Ends the process once the watched window has painted its first frame, or, given `pageName`, once the
// first page of the window that shows content has painted: a widget `pageName` names (the window's own
// first frame is an empty one while the first screen is still being set up). Compiled only into the
// start-up benchmark's programs: the shipped program has no way to reach it.
//
// At that moment it writes one line to standard output,
// "first-frame <monotonic ms> <cpu ms> <peak rss KiB> <page name, or - for a window>", so the benchmark can
// tell the way to the first frame from the tear-down that follows it, and which screen that frame showed.
class FirstFrameQuit : public QObject {
public:
  explicit FirstFrameQuit(QWidget* window, QString (*pageName)(const QWidget*) = nullptr)
      : QObject(window), window_(window), pageName_(pageName) {
    if (pageName_)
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
          [page = page_] {
            report(page);
            QCoreApplication::quit();
          },
          Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
  }

private:
  static void report(const QString& page) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1000 + double(t.tv_usec) / 1000; };
    std::printf("first-frame %.3f %.3f %ld %s\n", double(now.tv_sec) * 1000 + double(now.tv_nsec) / 1e6,
                ms(usage.ru_utime) + ms(usage.ru_stime), usage.ru_maxrss,
                page.isEmpty() ? "-" : page.toUtf8().constData());
    std::fflush(stdout);
  }

  bool counts(QObject* watched) {
    if (!pageName_) return true;
    const auto* widget = qobject_cast<const QWidget*>(watched);
    if (!widget || widget->window() != window_) return false;
    page_ = pageName_(widget);
    return !page_.isEmpty();
  }

  QWidget* window_;
  QString (*pageName_)(const QWidget*);
  QString page_;
  bool done_ = false;
};
