#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QWidget>

#include "core/ui/after_first_frame.h"

namespace vemba {
namespace {

void paintAndTurn(QWidget& window) {
  window.repaint();
  for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
}

// Start-up's deferred work waits for the first frame that shows a screen, not for the empty frames
// painted while the services start.
TEST(AfterFirstFrameTest, WaitsForTheFirstFrameThatPaintsAPage) {
  QWidget window;
  window.resize(200, 200);
  int ran = 0;
  afterFirstFrame(window, [&ran] { ++ran; }, 60000);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  paintAndTurn(window);
  EXPECT_EQ(ran, 0) << "an empty window frame does not count";

  QWidget other;
  auto* elsewhere = new QWidget(&other);
  elsewhere->setProperty(kPageNameProperty, QStringLiteral("/elsewhere"));
  other.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
  paintAndTurn(other);
  EXPECT_EQ(ran, 0) << "another window's page does not count";

  auto* page = new QWidget(&window);
  page->setProperty(kPageNameProperty, QStringLiteral("/login"));
  page->resize(200, 200);
  page->show();
  paintAndTurn(window);
  EXPECT_EQ(ran, 1);
  paintAndTurn(window);
  EXPECT_EQ(ran, 1) << "once";
}

// Works asked for before the frame run once each, in the order asked; one asked for while they run waits
// for the next frame that shows a screen.
TEST(AfterFirstFrameTest, WorksRunInTheOrderAskedAndOneAskedMeanwhileWaitsForTheNextFrame) {
  QWidget window;
  window.resize(200, 200);
  auto* page = new QWidget(&window);
  page->setProperty(kPageNameProperty, QStringLiteral("/login"));
  page->resize(200, 200);
  QStringList ran;
  afterFirstFrame(window, [&] {
    ran << QStringLiteral("first");
    afterFirstFrame(window, [&ran] { ran << QStringLiteral("asked meanwhile"); }, 60000);
  }, 60000);
  afterFirstFrame(window, [&ran] { ran << QStringLiteral("second"); }, 60000);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  paintAndTurn(window);
  EXPECT_EQ(ran, (QStringList{"first", "second"}));
  paintAndTurn(window);
  EXPECT_EQ(ran, (QStringList{"first", "second", "asked meanwhile"}));
  paintAndTurn(window);
  EXPECT_EQ(ran.size(), 3) << "once each";
}

TEST(AfterFirstFrameTest, AWindowThatNeverShowsAPageRunsItAtTheLatest) {
  QWidget window;
  int ran = 0;
  afterFirstFrame(window, [&ran] { ++ran; }, 0);
  QTest::qWait(1);
  for (int turn = 0; turn < 3 && ran == 0; ++turn) QCoreApplication::processEvents();
  EXPECT_EQ(ran, 1);
}

}  // namespace
}  // namespace vemba
