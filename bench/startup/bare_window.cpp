#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QWidget>

#include <algorithm>

#include "first_frame_quit.h"

// The floor the app's start-up is measured against: a plain Qt Widgets window of the size the app opens at
// (430 wide; the screen's available height less 40, at most 900), so both fill the same backing store.
// Built a second time with one line of text in the system's font (startup_text_window): what any window
// that draws text pays besides, for the font configuration, a font engine and its glyphs.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  const QScreen* screen = QGuiApplication::primaryScreen();
  window.resize(430, screen ? std::min(screen->availableGeometry().height() - 40, 900) : 860);
#ifdef STARTUP_ONE_LINE_OF_TEXT
  auto* line = new QLabel(QStringLiteral("Sign in to continue"), &window);
  line->move(24, 24);
#endif
  new FirstFrameQuit(&window);
  window.show();
  return app.exec();
}
