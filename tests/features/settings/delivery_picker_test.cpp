/*
 * Plays the choice of a delivery place through a whole window: real clicks and keys on the bar and
 * the sheet, with the back end, the location device and the clock faked. Each test opens the sheet
 * from the bar, picks a row and then reads the outcome from the bar's text, the router's location
 * or the sheet opened again. Widgets are looked up afresh after each step, because closing the
 * sheet takes its rows away.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "core/widgets/vault_components.h"
#include "core/widgets/vemba_toast.h"
#include "features/location/presentation/live_location.h"
#include "features/places/presentation/widgets/choice_row.h"
#include "features/settings/presentation/delivery_picker_sheet.h"
#include "support/fake_clock.h"
#include "support/places_backend.h"
#include "support/routed_window.h"
#include "support/task_outcome.h"
#include "support/window_acts.h"

namespace vemba::delivery_test {
namespace {

using namespace std::chrono_literals;
using test::RoutedWindow;
using test::Who;

// The "Deliver to" sheet, opened from the delivering-to bar of a conversation with real clicks.
struct DeliveryPickerTest : ::testing::Test {
  // The back end has to serve before the router goes to the conversation, as the page loads its
  // data from there; the second on the clock lets that finish.
  DeliveryPickerTest() : w(Who::signedIn, QSize(480, 900)) {
    backend.seedUsual();
    backend.serveOn(*w.services.http);
    w.router->go(QStringLiteral("/c/c1"));
    clock.advance(1s);
    QApplication::setActiveWindow(&w.window.window);
  }
  // Finds visible widgets only, so a null result stands for a closed sheet.
  template <class T = QWidget>
  T* find(const QString& name = QString()) {
    return test::visibleChild<T>(&w.window.window, name);
  }
  void click(const QString& name) {
    // A failed ASSERT returns from this helper but not from the test, so the name is printed to
    // show which click was missed.
    ASSERT_TRUE(test::clickMiddle(&w.window.window, name)) << name.toStdString();
    clock.advance(400ms);
  }
  DeliveryPickerSheet* sheet() { return find<DeliveryPickerSheet>("deliver-to-sheet"); }
  ChoiceRow* row(const char* name) { return find<ChoiceRow>(QString::fromLatin1(name)); }
  QString bar() { return find<DeliveringToBar>()->placeText(); }

  // Declared first, so that the clock is in place before the window is built and remains until
  // after it is gone.
  FakeClock clock;
  RoutedWindow w;
  PlacesBackend backend;
};

TEST_F(DeliveryPickerTest, AChosenPlaceIsCheckedWhenTheSheetOpensAgain) {
  EXPECT_TRUE(bar().contains("Home")) << bar().toStdString();
  click("delivering-to-place");
  ASSERT_TRUE(sheet());
  EXPECT_TRUE(row("deliver-to-pl-1")->isSelected()) << "the default place, chosen by itself";
  EXPECT_FALSE(row("deliver-to-pl-2")->isSelected());
  EXPECT_EQ(row("deliver-to-current")->subtitle(), "Find where you are now");
  click("deliver-to-pl-2");
  EXPECT_FALSE(sheet());
  EXPECT_TRUE(bar().contains("Office")) << bar().toStdString();

  click("delivering-to-place");
  ASSERT_TRUE(sheet());
  EXPECT_TRUE(row("deliver-to-pl-2")->isSelected());
  EXPECT_FALSE(row("deliver-to-pl-1")->isSelected());
  // The keyboard takes the current location row too.
  row("deliver-to-current")->setFocus(Qt::TabFocusReason);
  // Space on the focused row acts like a click; with location services off it leads to a toast and
  // chooses nothing.
  QTest::keyClick(row("deliver-to-current"), Qt::Key_Space);
  clock.flush();
  ASSERT_TRUE(VembaToast::current());
  EXPECT_EQ(VembaToast::current()->accessibleName(), kLocationServicesOffText);
  EXPECT_TRUE(sheet()) << "the sheet stays for another choice";

  click("deliver-to-manage");
  EXPECT_FALSE(sheet());
  EXPECT_EQ(w.router->location(), "/places");
}

// The location share that runs when the app opens and the row in the sheet want the same fix. They
// must share it: one fix and one report serve both.
TEST_F(DeliveryPickerTest, TheCurrentLocationJoinsTheOpeningShare) {
  w.services.location->access_ = LocationAccess::granted;
  // Holds the fix back until complete() is called, which keeps the opening share unfinished while
  // the row is clicked.
  w.services.location->hold.emplace();
  auto opening = testing::start(w.container.read(liveLocationProvider.notifier())->shareOnOpen());
  click("delivering-to-place");
  click("deliver-to-current");
  // The row waits for the share already under way, and shows that it does.
  EXPECT_TRUE(row("deliver-to-current")->isBusy());
  w.services.location->hold->complete();
  clock.advance(400ms);
  EXPECT_TRUE(opening->done);
  EXPECT_EQ(w.services.location->fixes, 1);
  EXPECT_EQ(backend.reports().size(), 1);
  EXPECT_FALSE(sheet()) << "the area was named";
  EXPECT_EQ(bar(), "📍 Current location · Indiranagar");
  click("delivering-to-place");
  EXPECT_TRUE(row("deliver-to-current")->isSelected());
  EXPECT_EQ(row("deliver-to-current")->subtitle(), "Indiranagar");
}

}  // namespace
}  // namespace vemba::delivery_test
