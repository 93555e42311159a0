#include <QApplication>
#include <QMainWindow>

#include "app/vemba_main.h"
#include "core/platform/platform_registry.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.resize(430, 860);
  vemba::vembaMain(window, vemba::PlatformRegistry::global());
  window.show();
  return app.exec();
}
