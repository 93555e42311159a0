/*
 * Checks the small animated widgets and the error and empty views that carry the mascot. The timed
 * tests create a FakeClock before the widget, show the widget offscreen, advance the clock and
 * compare the value reached with the share of the period that has passed. Values reached midway
 * are compared with a tolerance, since frames come in steps. The views are checked through their
 * child widgets.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>

#include "core/design/app_palette.h"
#include "core/network/app_exception.h"
#include "core/ui/animation_controller.h"
#include "core/widgets/empty_view.h"
#include "core/widgets/error_view.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/pulsing_dot.h"
#include "core/widgets/vemba_loader.h"
#include "core/widgets/vemba_mascot.h"
#include "core/widgets/waiting_dots.h"
#include "support/fake_clock.h"
#include "support/turns.h"

namespace vemba {
namespace {

using test::showOffscreen;

using namespace std::chrono_literals;

TEST(VembaLoader, BoxAndDotsFollowTheSize) {
  VembaLoader loader(42);
  EXPECT_EQ(loader.sizeHint(), QSize(42, 21));
  EXPECT_DOUBLE_EQ(loader.dotDiameter(), 10);
}

TEST(VembaLoader, DotsRiseOneAfterAnotherAndNeverSink) {
  // Each dot runs a third of a turn behind the one before, so at time 0 dot 1 is at 2/3 and dot 2
  // at 1/3. The lifts fit the sine of a full turn, cut off at 0: sin(120°) = 0.866 for dot 2,
  // while sin(240°) is negative and leaves dot 1 at rest.
  EXPECT_DOUBLE_EQ(VembaLoader::lift(0, 0), 0);
  EXPECT_NEAR(VembaLoader::phase(0, 1), 2.0 / 3, 1e-9);
  EXPECT_DOUBLE_EQ(VembaLoader::lift(0, 1), 0);
  EXPECT_NEAR(VembaLoader::phase(0, 2), 1.0 / 3, 1e-9);
  EXPECT_NEAR(VembaLoader::lift(0, 2), 0.866, 1e-3);
  for (int step = 0; step <= 100; ++step) {
    for (int dot = 0; dot < 3; ++dot) {
      EXPECT_GE(VembaLoader::lift(step / 100.0, dot), 0);
      EXPECT_GE(VembaLoader::opacity(step / 100.0, dot), 0.35);
    }
  }
  EXPECT_DOUBLE_EQ(VembaLoader::opacity(0, 0), 0.35);
}

TEST(VembaLoader, WaveRepeatsEvery900Ms) {
  FakeClock clock;
  VembaLoader loader(22);
  showOffscreen(loader);
  clock.advance(450ms);
  EXPECT_NEAR(loader.value(), 0.5, 0.02);
  clock.advance(675ms);  // 1125 ms: a quarter into the second wave
  EXPECT_NEAR(loader.value(), 0.25, 0.02);
}

TEST(WaitingDots, LaterDotsStayOpaqueUntilTheirDelays) {
  FakeClock clock;
  WaitingDots dots;
  showOffscreen(dots);
  // At 100 ms only the first dot has begun to fade; a dot still waiting is fully opaque, not
  // dimmed.
  clock.advance(100ms);
  EXPECT_TRUE(dots.dot(0)->isPulsing());
  EXPECT_LT(dots.dot(0)->opacity(), 1.0);
  EXPECT_DOUBLE_EQ(dots.dot(1)->opacity(), 1.0);
  EXPECT_DOUBLE_EQ(dots.dot(2)->opacity(), 1.0);
  clock.advance(100ms);  // 200 ms: the second has started, the third not yet
  EXPECT_TRUE(dots.dot(1)->isPulsing());
  EXPECT_FALSE(dots.dot(2)->isPulsing());
  EXPECT_DOUBLE_EQ(dots.dot(2)->opacity(), 1.0);
  clock.advance(200ms);
  EXPECT_TRUE(dots.dot(2)->isPulsing());
}

TEST(PulsingDot, BreathesDownToAQuarterAndBack) {
  FakeClock clock;
  PulsingDot dot(role(&AppPalette::clay), 4, 0ms, 1300ms);
  showOffscreen(dot);
  EXPECT_DOUBLE_EQ(dot.opacity(), 1.0);
  // Going down takes 1300 ms, so half of it gives the midpoint of 1 and 0.25, which is 0.625; the
  // way back takes as long again.
  clock.advance(650ms);
  EXPECT_NEAR(dot.opacity(), 0.625, 0.02);
  clock.advance(650ms);
  EXPECT_NEAR(dot.opacity(), 0.25, 0.02);
  clock.advance(1300ms);
  EXPECT_NEAR(dot.opacity(), 1.0, 0.02);
}

TEST(VembaLoader, HoldsStillWhenMotionIsReduced) {
  FakeClock clock;
  // The setting is static and outlives this test, so it is set before the loader is shown and
  // turned off again for the tests that follow.
  Motion::setReduceMotion(true);
  VembaLoader loader(22);
  showOffscreen(loader);
  clock.advance(300ms);
  Motion::setReduceMotion(false);
  EXPECT_DOUBLE_EQ(loader.value(), 0);
}

TEST(PulsingDot, DestroyedBeforeItsDelayNeverFires) {
  // The inner scope destroys the dot while its 300 ms delay is still running; the clock outlives
  // it and can then run past that time.
  FakeClock clock;
  {
    PulsingDot dot(role(&AppPalette::clay), 6, 300ms, 550ms);
    showOffscreen(dot);
    EXPECT_EQ(clock.pendingTimers(), 1) << "the delay before the pulse";
  }
  EXPECT_EQ(clock.pendingTimers(), 0) << "the dead dot's delay is cancelled, so it can never fire";
  clock.advance(1s);
}

TEST(ErrorView, OffersTryAgainOnlyWithARetryAction) {
  // A plain runtime_error gets the general message and its own text stays hidden; an
  // AppException's text is shown as it is.
  ErrorView bare(std::make_exception_ptr(std::runtime_error("socket closed")));
  EXPECT_EQ(bare.findChildren<QAbstractButton*>().size(), 0);
  EXPECT_EQ(bare.message(), QStringLiteral("Something went wrong. Try again."));
  EXPECT_EQ(bare.findChild<VembaMascot*>()->pose(), VembaPose::stuck);

  ErrorView own(std::make_exception_ptr(AppException(QStringLiteral("Couldn't load your routines."))));
  EXPECT_EQ(own.message(), QStringLiteral("Couldn't load your routines."));

  int retries = 0;
  ErrorView retrying(std::make_exception_ptr(std::runtime_error("x")), [&] { ++retries; });
  showOffscreen(retrying);
  const auto buttons = retrying.findChildren<QAbstractButton*>();
  ASSERT_EQ(buttons.size(), 1);
  EXPECT_EQ(buttons.first()->text(), QStringLiteral("Try again"));
  QTest::mouseClick(buttons.first(), Qt::LeftButton);
  EXPECT_EQ(retries, 1);
}

TEST(EmptyView, ShowsTheMessageOnlyWhenGiven) {
  EmptyView titleOnly(QStringLiteral("No chats yet"), std::nullopt, VembaPose::sleeping);
  EXPECT_EQ(titleOnly.findChildren<PaletteText*>().size(), 1);
  EXPECT_EQ(titleOnly.findChild<VembaMascot*>()->pose(), VembaPose::sleeping);
  EXPECT_FALSE(titleOnly.findChild<VembaMascot*>()->isBobbing());
  EmptyView both(QStringLiteral("No chats yet"), QStringLiteral("Start one from home."), VembaPose::hero);
  EXPECT_EQ(both.findChildren<PaletteText*>().size(), 2);
}

TEST(VembaMascot, CrossFadesOnlyWhenThePictureChanges) {
  FakeClock clock;
  VembaMascot mascot(VembaPose::searching);
  showOffscreen(mascot);
  mascot.setPose(VembaPose::browsing);
  // These two poses share one picture, so there is nothing to fade.
  EXPECT_FALSE(mascot.isCrossFading());
  mascot.setPose(VembaPose::done);
  EXPECT_TRUE(mascot.isCrossFading());
  clock.advance(140ms);
  // 140 ms is about half of the fade; 300 ms in total is past its end.
  EXPECT_NEAR(mascot.fadeProgress(), 0.5, 0.07);
  clock.advance(160ms);
  EXPECT_FALSE(mascot.isCrossFading());
  EXPECT_DOUBLE_EQ(mascot.fadeProgress(), 1.0);
}

TEST(VembaMascot, BobsOnlyWhileAskedAndStopsWhereItIs) {
  FakeClock clock;
  VembaMascot mascot(VembaPose::hero, 92, false);
  showOffscreen(mascot);
  clock.advance(500ms);
  EXPECT_DOUBLE_EQ(mascot.bobOffset(), 0);
  mascot.setBob(true);
  clock.advance(1600ms);
  EXPECT_NEAR(mascot.bobOffset(), 2.5, 0.05);
  clock.advance(800ms);
  mascot.setBob(false);
  const qreal stopped = mascot.bobOffset();
  // The bob is stopped part way, neither at rest nor at the 2.5 seen before, so the last check can
  // tell staying in place from a jump back.
  EXPECT_GT(stopped, 0.5);
  EXPECT_LT(stopped, 2.0);
  clock.advance(1s);
  EXPECT_DOUBLE_EQ(mascot.bobOffset(), stopped);
}

}  // namespace
}  // namespace vemba
