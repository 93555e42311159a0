#include <QApplication>
#include <QLocale>

#include <cstdlib>

#include <gtest/gtest.h>

#include "core/container/watcher.h"

// One offscreen application for the whole program, with the zone and locale pinned so that
// time labels and number texts are the same on every machine.
// A test that needs a real display starts a copy of its program with VEMBA_TEST_PLATFORM (such as "xcb").
int main(int argc, char** argv) {
  const QByteArray platform = qgetenv("VEMBA_TEST_PLATFORM");
  qputenv("QT_QPA_PLATFORM", platform.isEmpty() ? QByteArray("offscreen") : platform);
  qputenv("TZ", "Europe/Berlin");
  tzset();
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  // A widget's rebuild that throws is a fault of the test's subject, not something to log and forget.
  vemba::Watcher::setFailureHandler([](const QString& line) { ADD_FAILURE() << line.toStdString(); });
  return RUN_ALL_TESTS();
}
