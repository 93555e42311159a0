#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLabel>
#include <QScreen>
#include <QWidget>

#include <algorithm>

// The peer of the shipped program's start-up: a Qt Widgets window of the size the app opens at (430 wide; the
// screen's available height less 40, at most 900) showing one label in the app's own text font, registered
// from an embedded, unpacked file as the app registers its fonts. It has no code of the benchmark: the runner
// preloads the same first-paint hook into both (first_paint_hook.cpp).
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QFontDatabase::addApplicationFont(QStringLiteral(":/peer-fonts/dm-sans-latin-400-normal.ttf"));
  QWidget window;
  const QScreen* screen = QGuiApplication::primaryScreen();
  window.resize(430, screen ? std::min(screen->availableGeometry().height() - 40, 900) : 860);
  auto* line = new QLabel(QStringLiteral("Sign in to continue"), &window);
  QFont font(QStringLiteral("DM Sans"));
  font.setPixelSize(16);
  line->setFont(font);
  line->move(24, 24);
  window.show();
  return app.exec();
}
