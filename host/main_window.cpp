/*
 * Gives the main window its size, title and place from the screen it is handed; without a screen
 * it gets a fixed size and is not moved.
 */
#include "main_window.h"

#include <QScreen>

#include <algorithm>

#include "bundle_info.h"

namespace vemba {

QSize initialContentSize(std::optional<int> availableHeight) {
  if (!availableHeight) return {kContentWidth, kHeadlessContentHeight};
  return {kContentWidth, std::min(*availableHeight - 40, kMaxContentHeight)};
}

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) { setObjectName(QStringLiteral("main-window")); }

void MainWindow::setUp(QScreen* screen, const BundleInfo& info) {
  std::optional<int> available;
  if (screen) available = screen->availableGeometry().height();
  // The minimum bounds the resize: with 620 pixels available the computed 580 becomes 600, and
  // size() below centres that.
  setMinimumSize(kMinimumContentSize);
  resize(initialContentSize(available));
  setWindowTitle(info.windowTitle());
  if (screen) {
    QRect frame(QPoint(), size());
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
}

}  // namespace vemba
#include "moc_main_window.cpp"
