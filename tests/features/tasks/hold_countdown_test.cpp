/*
 * Checks a countdown chip that turns a deadline into text, first through its static format and
 * then through live chips on a fake clock. The live tests create the clock first, derive the
 * deadline from it and move time with advance, so the chip's timer fires without real waiting.
 * Text, urgent, expired and ticking are checked together: an expired chip is not urgent and no
 * longer ticks.
 */
#include <gtest/gtest.h>

#include "features/tasks/presentation/hold_countdown.h"
#include "support/fake_clock.h"
#include "support/turns.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;

TEST(HoldCountdown, FormatsMinutesAndHours) {
  const std::vector<std::pair<std::chrono::seconds, const char*>> cases{
      {245s, "4:05"}, {3599s, "59:59"}, {3723s, "1:02:03"}, {3600s, "1:00:00"},
      {59s, "0:59"},  {0s, "0:00"},     {-5s, "0:00"},
  };
  for (const auto& [left, text] : cases) EXPECT_EQ(HoldCountdown::format(left), QString::fromUtf8(text)) << text;
}

TEST(HoldCountdown, TurnsUrgentInTheLastMinuteAndStopsWhenExpired) {
  FakeClock clock;
  HoldCountdown chip(clock.now().addSecs(61), QStringLiteral("Pay within"), QStringLiteral("Time to pay has run out"));
  test::showOffscreen(chip);
  EXPECT_EQ(chip.objectName(), QStringLiteral("payment-countdown"));
  EXPECT_EQ(chip.text(), QStringLiteral("Pay within 1:01"));
  EXPECT_FALSE(chip.urgent());
  EXPECT_TRUE(chip.ticking());

  // 61 s less 1 s leaves exactly 60, which already counts as urgent.
  clock.advance(1s);
  EXPECT_EQ(chip.text(), QStringLiteral("Pay within 1:00"));
  EXPECT_TRUE(chip.urgent());
  EXPECT_FALSE(chip.expired());

  clock.advance(59s);
  EXPECT_EQ(chip.text(), QStringLiteral("Pay within 0:01"));
  clock.advance(1s);
  EXPECT_EQ(chip.text(), QStringLiteral("Time to pay has run out"));
  EXPECT_TRUE(chip.expired());
  EXPECT_FALSE(chip.urgent());
  EXPECT_FALSE(chip.ticking());

  // Part of a second left reads as none.
  chip.setUntil(clock.now().addMSecs(900));
  EXPECT_TRUE(chip.expired());
  EXPECT_FALSE(chip.ticking());

  // A new deadline revives an expired chip: 3723 s is 1 h, 2 min and 3 s, and ticking resumes.
  chip.setUntil(clock.now().addSecs(3723));
  EXPECT_EQ(chip.text(), QStringLiteral("Pay within 1:02:03"));
  EXPECT_FALSE(chip.urgent());
  EXPECT_TRUE(chip.ticking());
}

TEST(HoldCountdown, StartsExpiredWithoutATimerAndStopsItsTimerWhenGone) {
  FakeClock clock;
  HoldCountdown late(clock.now().addSecs(-30), QStringLiteral("Expires in"), QStringLiteral("This request has expired"));
  EXPECT_EQ(late.text(), QStringLiteral("This request has expired"));
  EXPECT_FALSE(late.ticking());
  {
    HoldCountdown gone(clock.now().addSecs(10), QStringLiteral("Expires in"), QString());
    EXPECT_EQ(clock.pendingTimers(), 1);
  }
  EXPECT_EQ(clock.pendingTimers(), 0);
  // Runs past the destroyed chip's deadline, where a timer that outlived it would call into a gone
  // object.
  clock.advance(20s);
}

}  // namespace
}  // namespace vemba
