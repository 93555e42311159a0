/*
 * Checks the main window's size, title and closing. Most tests pass setUp a null screen, which
 * gives a fixed size whatever the display, while one uses the primary screen and derives its
 * expectation from the available area. The bundle information is parsed from JSON text, and
 * unusable text must still give a working title. The last test runs the real event loop to see
 * that closing the window ends it.
 */
#include "main_window.h"

#include <QApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include "bundle_info.h"

namespace vemba {

TEST(MainWindow, InitialContentSizeFollowsTheScreen) {
  struct Case {
    std::optional<int> availableHeight;
    QSize expected;
  };
  // The height is the available height less 40, at most 900: 1000 gives 960, cut to 900; 940 gives
  // exactly 900; 939 gives 899. Without a screen it is 860.
  const Case cases[] = {
      {1000, {430, 900}}, {940, {430, 900}}, {939, {430, 899}}, {700, {430, 660}}, {std::nullopt, {430, 860}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(initialContentSize(c.availableHeight), c.expected) << c.availableHeight.value_or(-1);
}

TEST(MainWindow, WithoutAScreenTheContentIs430By860) {
  MainWindow window;
  window.setUp(nullptr, BundleInfo::fromJson(R"({"CFBundleDisplayName":"Vemba"})"));
  EXPECT_EQ(window.size(), QSize(430, 860));
}

TEST(MainWindow, OnTheScreenItIsSizedAndCentredWithinTheAvailableArea) {
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  MainWindow window;
  window.setUp(screen, BundleInfo{});
  const QRect available = screen->availableGeometry();
  EXPECT_EQ(window.width(), 430);
  // The floor of 600 matters on screens with less than 640 available: 620 less 40 is 580, raised
  // to 600.
  EXPECT_EQ(window.height(), std::max(600, std::min(available.height() - 40, 900)));
  // Centres are whole pixels, so an odd and an even width can differ by one.
  EXPECT_LE(std::abs(window.geometry().center().x() - available.center().x()), 1);
}

TEST(MainWindow, CannotBeMadeSmallerThan360By600) {
  MainWindow window;
  window.setUp(nullptr, BundleInfo{});
  window.resize(200, 300);
  EXPECT_EQ(window.size(), QSize(360, 600));
  // One pixel above the minimum width is kept as asked, and a height beyond the initial limit of
  // 900 is allowed.
  window.resize(361, 1200);
  EXPECT_EQ(window.size(), QSize(361, 1200));
}

TEST(MainWindow, TitleComesFromTheDisplayNameWhenItIsAString) {
  struct Case {
    const char* info;
    QString title;
  };
  // Only a string under CFBundleDisplayName is used. CFBundleName is not a substitute: its
  // lower-case "vemba" would show in the title.
  const Case cases[] = {
      {R"({"CFBundleDisplayName":"Vemba Beta"})", QStringLiteral("Vemba Beta")},
      {R"({"CFBundleName":"vemba"})", QStringLiteral("Vemba")},
      {R"({"CFBundleDisplayName":42})", QStringLiteral("Vemba")},
      {R"({"CFBundleDisplayName":null})", QStringLiteral("Vemba")},
      {R"({"CFBundleDisplayName":["Other"]})", QStringLiteral("Vemba")},
      {R"(["CFBundleDisplayName"])", QStringLiteral("Vemba")},
      {"not json", QStringLiteral("Vemba")},
  };
  for (const auto& c : cases) {
    MainWindow window;
    window.setUp(nullptr, BundleInfo::fromJson(c.info));
    EXPECT_EQ(window.windowTitle(), c.title) << c.info;
  }
}

TEST(MainWindow, TheCompiledInInformationNamesTheAppAndItsVersion) {
  const BundleInfo info = BundleInfo::load();
  EXPECT_EQ(info.windowTitle(), QStringLiteral("Vemba"));
  EXPECT_FALSE(info.version().isEmpty());
  EXPECT_FALSE(info.buildNumber().isEmpty());
}

TEST(MainWindow, ClosingTheWindowEndsTheEventLoop) {
  // The setting belongs to the whole application, so it is set here rather than left to what ran
  // earlier.
  QApplication::setQuitOnLastWindowClosed(true);
  MainWindow window;
  window.setUp(nullptr, BundleInfo{});
  window.show();
  QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
  // A zero timer fires once the loop is running; a quit requested before exec() would have no
  // effect on it.
  QTimer::singleShot(0, &window, &QWidget::close);
  // Should closing fail to quit, this ends the loop with a distinct code instead of hanging.
  QTimer guard;
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  guard.start(5000);
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_EQ(lastClosed.count(), 1);
  EXPECT_FALSE(window.isVisible());
}

}  // namespace vemba
