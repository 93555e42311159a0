#include <QApplication>
#include <QWidget>

#include "first_frame_quit.h"

// The floor the app's start-up is measured against: a plain Qt Widgets window of the same size.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.resize(1280, 1000);
  new FirstFrameQuit(&window);
  window.show();
  return app.exec();
}
