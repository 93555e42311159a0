/*
 * Checks the single toast shown over a page: replacement, lifetime, blank texts, the wording of
 * errors and its place among the page's controls. Time comes only from the fake clock, so each
 * test advances it to just before and just after a deadline. The current toast is shared by the
 * whole process and not owned by a test, which is why the fixture hides it at the end.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include <stdexcept>

#include "core/async/abort.h"
#include "core/network/app_exception.h"
#include "core/ui/overlay_layer.h"
#include "core/widgets/vemba_toast.h"
#include "support/fake_clock.h"
#include "support/overlay_window.h"
#include "support/screenshots.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;

class VembaToastTest : public ::testing::Test {
protected:
  // The destructor's body runs before the members are destroyed, so the toast goes away while its
  // window and the clock still exist.
  ~VembaToastTest() override { VembaToast::hide(); }

  // With no toast up this gives an empty string, so a comparison with an expected text fails
  // instead of crashing.
  QString shownText() const { return VembaToast::current() ? VembaToast::current()->accessibleName() : QString(); }
  // Counts what is visible, not what exists, so a replaced toast that is merely hidden does not
  // count.
  int visibleToasts() const {
    int n = 0;
    for (QWidget* w : window.findChildren<QWidget*>(QStringLiteral("vemba-toast"))) n += w->isVisible();
    return n;
  }

  FakeClock clock;
  test::OverlayWindow host{QSize(420, 700)};
  // These references point into host, so host has to be declared before them.
  QWidget& window = host.window;
  QWidget* page = host.page;
};

TEST_F(VembaToastTest, NewToastReplacesTheOldAtOnceAndTheOldTimerNeverRemovesIt) {
  // The first toast is due at 2600 ms. The second is shown at 1000 ms and due at 3600 ms. The
  // checks fall at 2700, 3590 and 3800 ms, the last one after the leave.
  VembaToast::show(page, QStringLiteral("First"));
  clock.advance(1000ms);
  VembaToast::success(page, QStringLiteral("Second"));
  EXPECT_EQ(shownText(), QStringLiteral("Second"));
  EXPECT_EQ(visibleToasts(), 1);

  clock.advance(1700ms);  // the first toast's 2600 ms are over
  EXPECT_EQ(shownText(), QStringLiteral("Second"));
  clock.advance(890ms);  // 10 ms before the second's own 2600 ms
  EXPECT_EQ(shownText(), QStringLiteral("Second"));
  clock.advance(10ms + 200ms);  // its time, then the 200 ms leave
  EXPECT_EQ(VembaToast::current(), nullptr);
  EXPECT_EQ(visibleToasts(), 0);
}

TEST_F(VembaToastTest, EntersFromAboveAndErrorsStayLonger) {
  VembaToast::error(page, QStringLiteral("Payment failed"));
  QWidget* toast = VembaToast::current();
  ASSERT_NE(toast, nullptr);
  // Before any time has passed the toast is still above its resting place at y = 12, which it
  // reaches after 260 ms.
  EXPECT_LT(toast->y(), 12);
  clock.advance(260ms);
  EXPECT_EQ(toast->y(), 12);
  EXPECT_EQ(toast->geometry().center().x(), window.rect().center().x());
  EXPECT_LE(toast->width(), 420 - 32);
  // Brings the total to 4199 ms, one short of an error's lifetime. The next step passes the limit
  // and stops halfway through the 200 ms leave.
  clock.advance(4200ms - 260ms - 1ms);
  EXPECT_EQ(shownText(), QStringLiteral("Payment failed"));
  EXPECT_EQ(toast->y(), 12);
  clock.advance(1ms + 100ms);
  EXPECT_LT(toast->y(), 12);  // sliding back up
  clock.advance(100ms);
  EXPECT_EQ(VembaToast::current(), nullptr);
}

TEST_F(VembaToastTest, BlankMessages) {
  VembaToast::show(page, QStringLiteral("Saved"));
  // A blank info or success message is dropped and leaves the toast that is up alone. A blank
  // error still has to tell the user something, so it shows the fallback sentence.
  VembaToast::show(page, QStringLiteral("   "), ToastKind::info);
  VembaToast::success(page, QString());
  EXPECT_EQ(shownText(), QStringLiteral("Saved"));
  VembaToast::error(page, QStringLiteral(" \n "));
  EXPECT_EQ(shownText(), VembaToast::fallbackError);
}

TEST_F(VembaToastTest, ShowErrorUsesTheFallbackSentenceForFourSecondsAndAHalf) {
  try {
    // The technical text of an unknown exception must not reach the user.
    throw std::runtime_error("socket closed: ECONNRESET");
  } catch (...) {
    showError(page, std::current_exception());
  }
  EXPECT_EQ(shownText(), QStringLiteral("Something went wrong. Try again."));
  clock.advance(4199ms);
  EXPECT_NE(VembaToast::current(), nullptr);
  // The total is now 4400 ms: 4200 ms of standing and 200 ms of leaving.
  clock.advance(201ms);
  EXPECT_EQ(VembaToast::current(), nullptr);
}

TEST_F(VembaToastTest, ShowErrorShowsTheAppErrorsOwnSentence) {
  showError(page, AppException(QStringLiteral("That code has expired.")));
  EXPECT_EQ(shownText(), QStringLiteral("That code has expired."));
  // A blank description still says something.
  showError(page, AppException(QStringLiteral("  ")));
  EXPECT_EQ(shownText(), VembaToast::fallbackError);
}

TEST_F(VembaToastTest, WorkStoppedOnPurposeShowsNoToast) {
  // Both ways of handing over an error are covered, the exception pointer and the exception
  // itself.
  showError(page, std::make_exception_ptr(Aborted()));
  showError(page, Aborted());
  EXPECT_EQ(VembaToast::current(), nullptr);
}

TEST_F(VembaToastTest, LinesAreJoinedAndAClickSendsItAway) {
  showMessage(page, QStringLiteral("Reminder set\n\n  for 9:00  "), ToastKind::notice);
  // The text is split at line breaks, each piece is trimmed, the empty one is dropped and the rest
  // is joined with a middle dot.
  EXPECT_EQ(shownText(), QStringLiteral("Reminder set · for 9:00"));
  clock.advance(300ms);
  QTest::mouseClick(VembaToast::current(), Qt::LeftButton);
  // A click starts the same 200 ms leave as a timeout, so the toast is still current after 199 ms.
  clock.advance(199ms);
  EXPECT_NE(VembaToast::current(), nullptr);
  clock.advance(1ms);
  EXPECT_EQ(VembaToast::current(), nullptr);
}

TEST_F(VembaToastTest, NoOverlayShowsNothingAndHideIsImmediate) {
  // This widget stands alone with no overlay around it, so the request has nowhere to go and is
  // dropped.
  QWidget loose;
  VembaToast::show(&loose, QStringLiteral("Nowhere"));
  EXPECT_EQ(VembaToast::current(), nullptr);
  VembaToast::show(page, QStringLiteral("Here"));
  VembaToast::hide();
  EXPECT_EQ(VembaToast::current(), nullptr);
  EXPECT_EQ(visibleToasts(), 0);
  // Hiding with nothing shown must be harmless, as the fixture's destructor does it after many
  // tests.
  VembaToast::hide();
}

TEST_F(VembaToastTest, StandsBelowThePageControlsAtTheTopAndAtTheTopWithoutThem) {
  // Two controls near the top, where a centred toast would stand.
  auto* back = new QPushButton(QStringLiteral("Back"), page);
  back->setGeometry(150, 8, 120, 44);
  auto* action = new QPushButton(QStringLiteral("Share"), page);
  action->setGeometry(110, 60, 200, 40);
  page->show();
  VembaToast::success(page, QStringLiteral("Link copied"));
  clock.advance(300ms);
  QWidget* toast = VembaToast::current();
  ASSERT_NE(toast, nullptr);
  EXPECT_FALSE(toast->geometry().intersects(back->geometry()));
  EXPECT_FALSE(toast->geometry().intersects(action->geometry()));
  // QRect::bottom() is the last row inside the rectangle, here 60 + 40 - 1 = 99. Adding 1 gives
  // the first free row, and the gap of 12 puts the toast at 112.
  EXPECT_EQ(toast->y(), action->geometry().bottom() + 1 + 12);
  VembaToast::hide();

  // Hidden controls take up no room, so the toast returns to its usual place.
  back->hide();
  action->hide();
  VembaToast::success(page, QStringLiteral("Saved"));
  clock.advance(300ms);
  EXPECT_EQ(VembaToast::current()->y(), 12);
}

}  // namespace
}  // namespace vemba
