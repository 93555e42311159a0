#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QSocketNotifier>

class QMainWindow;

namespace vemba {

// Reads one command a line on stdin and answers one line on stdout starting with "@@ ":
//   find <name> | click <name> | type <name> <text> | key <name> <Qt key name> | wheel <name> <notches> |
//   text <name> |
//   shot <png path> | painted (ms from start to the first painted login page, or "no")
// Widgets are found by object name inside the main window.
class TestDriver : public QObject {
public:
  TestDriver(QMainWindow& window, QElapsedTimer started);
  bool eventFilter(QObject* watched, QEvent* event) override;
  static void say(const QString& line);

private:
  void readLine();
  QString run(const QString& line);

  QMainWindow& window_;
  QElapsedTimer started_;
  qint64 loginPaintedMs_ = -1;
  QSocketNotifier notifier_;
  QByteArray pending_;
};

}  // namespace vemba
