#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSocketNotifier>

#include "support/first_paints.h"

class QMainWindow;

namespace vemba {

// Reads one command a line on stdin and answers one line on stdout starting with "@@ ":
//   find <name> | click <name> | clickat <name> <fx> <fy> (at fractions of its size) |
//   postclick <name> (a click posted, answered at once) | clicklink <name> (its first link, as the pointer
//   finds it) | type <name> <text> | key <name> <Qt key name> | wheel <name> <notches> |
//   text <name> | name <name> (what assistive technology reads for it) | fill <name> <text> (replaces a line edit's or plain text edit's text) | drop <name> <path>[|<path>…] (files
//   dragged from a file manager and dropped) | menu <name> (its context menu, as Shift+F10 opens it) |
//   choose <item> (an item of the open menu) | clipboard |
//   shot <png path> | painted (ms from start to the first painted login page, or "no") |
//   paintedat <name> (ms from start to that widget's first paint, or "no") |
//   paintedframe <name> (the window's frame of that first paint, counted from 1, or "no") |
//   grab <name> <png path> (that widget alone) | enabled <name> ("ok yes" or "ok no") | frame <name> (the browser frame picture in or at that
//   widget: "ok <address> <width>x<height>", "ok none" before its first picture) |
//   framepainted <frame id> (when the live browser page first painted that frame, in ms of the steady
//   clock every process shares, or "no") |
//   clock (ms on the clock the paint times are on, which starts at the top of main)
// Widgets are found by object name in any visible window ("outer>inner": inner inside outer); names with
// spaces come percent-encoded.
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
  QHash<QString, qint64> livePaintedAt_;
  test::FirstPaints firstPaints_;
  QSocketNotifier notifier_;
  QByteArray pending_;
};

}  // namespace vemba
