/*
 * Drives AnimationController with a fake clock and checks its value, status and running state at
 * chosen moments, then checks the curve functions by themselves. Time moves only through
 * clock.advance, so the expected values follow from the elapsed milliseconds divided by the
 * duration. Values in mid-run are compared with a tolerance, while the end points must be exact.
 * The reduced-motion switch is shared by all controllers and has to be put back after use.
 */
#include <gtest/gtest.h>

#include "core/ui/animation_controller.h"
#include "support/fake_clock.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;

TEST(AnimationControllerTest, RunsForwardAndBackOverItsDurations) {
  FakeClock clock;
  AnimationController controller(Duration(260));
  controller.setReverseDuration(Duration(200));
  QList<AnimationController::Status> statuses;
  QObject::connect(&controller, &AnimationController::statusChanged,
                   [&](AnimationController::Status s) { statuses.append(s); });
  controller.forward();
  // Half of 260 ms gives 0.5; the tolerance of 0.07 allows about 18 ms of lag.
  clock.advance(130ms);
  EXPECT_NEAR(controller.value(), 0.5, 0.07);
  clock.advance(130ms);
  EXPECT_DOUBLE_EQ(controller.value(), 1);
  EXPECT_EQ(controller.status(), AnimationController::Status::completed);
  EXPECT_FALSE(controller.isAnimating());

  controller.reverse();
  // The way back uses its own 200 ms, so 100 ms is the middle; with the forward duration the value
  // would still be about 0.62.
  clock.advance(100ms);
  EXPECT_NEAR(controller.value(), 0.5, 0.09);
  clock.advance(100ms);
  EXPECT_DOUBLE_EQ(controller.value(), 0);
  EXPECT_EQ(statuses, (QList<AnimationController::Status>{
                          AnimationController::Status::forward, AnimationController::Status::completed,
                          AnimationController::Status::reverse, AnimationController::Status::dismissed}));
}

TEST(AnimationControllerTest, RepeatsAsSawToothOrBackAndForthAndNotWithReducedMotion) {
  FakeClock clock;
  AnimationController saw(Duration(900));
  saw.repeat();
  // One full round of 900 ms is dropped and 448 / 900 leaves about 0.5, which shows that the
  // saw-tooth starts again from 0.
  clock.advance(900ms + 448ms);
  EXPECT_NEAR(saw.value(), 0.5, 0.03);
  EXPECT_TRUE(saw.isAnimating());

  AnimationController breath(Duration(500));
  breath.repeat(true);
  clock.advance(750ms);  // up in 500, halfway down
  EXPECT_NEAR(breath.value(), 0.5, 0.05);
  EXPECT_EQ(breath.status(), AnimationController::Status::reverse);

  // Set before the controller starts: repeat() then leaves it at 0 and not animating. The setting
  // is static, so without the reset below it would reach later tests in the same process.
  Motion::setReduceMotion(true);
  AnimationController still(Duration(500));
  still.repeat();
  clock.advance(300ms);
  EXPECT_EQ(still.value(), 0);
  EXPECT_FALSE(still.isAnimating());
  Motion::setReduceMotion(false);
}

TEST(CurvesTest, EndsAndShapes) {
  for (Curve c : {&Curves::linear, &Curves::easeOutCubic, &Curves::easeInCubic, &Curves::easeInOut}) {
    EXPECT_DOUBLE_EQ(c(0), 0);
    EXPECT_DOUBLE_EQ(c(1), 1);
  }
  // The bounds tell the two shapes apart: at 0.3 an ease-out is already past half, while an
  // ease-in is still under a tenth.
  EXPECT_GT(Curves::easeOutCubic(0.3), 0.5);
  EXPECT_LT(Curves::easeInCubic(0.3), 0.1);
  EXPECT_NEAR(Curves::easeInOut(0.5), 0.5, 1e-4);
}

}  // namespace
}  // namespace vemba
