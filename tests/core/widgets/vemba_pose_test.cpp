/*
 * Checks how an activity sentence and the waiting flag choose a pose, and which poses share a
 * picture. The table feeds each row to one parameterised test, so a new wording needs only a new
 * row. The picture test then compares resource paths, without drawing anything.
 */
#include <gtest/gtest.h>

#include "core/widgets/vemba_pose.h"

namespace vemba {
namespace {

// A null activity stands for no activity at all, which is a different input from an empty
// sentence.
struct PoseCase {
  const char* activity;
  bool waiting;
  VembaPose::Value expected;
};

class ForActivity : public ::testing::TestWithParam<PoseCase> {};

TEST_P(ForActivity, PicksThePoseOfTheFirstMatchingRule) {
  const PoseCase& c = GetParam();
  // The null pointer is turned into an empty optional here, since a QString made from it would
  // arrive as a present but empty text.
  const std::optional<QString> activity = c.activity ? std::optional(QString::fromUtf8(c.activity)) : std::nullopt;
  EXPECT_EQ(VembaPose::forActivity(activity, c.waiting), c.expected) << (c.activity ? c.activity : "(absent)");
}

// Rows whose text fits several rules pin down their order. Waiting wins over "Searching flights",
// "Checking your rules before the search" is thinking although it mentions a search, and "Calling
// the restaurant about the page" is calling although it mentions a page. "BROWSING" shows that
// case does not matter, and "Weighing things up" falls through to thinking.
INSTANTIATE_TEST_SUITE_P(
    Table, ForActivity,
    ::testing::Values(PoseCase{"Searching flights", true, VembaPose::listening},
                      PoseCase{nullptr, true, VembaPose::listening}, PoseCase{nullptr, false, VembaPose::thinking},
                      PoseCase{"", false, VembaPose::thinking},
                      PoseCase{"Thinking about your calendar page", false, VembaPose::thinking},
                      PoseCase{"Checking your rules before the search", false, VembaPose::thinking},
                      PoseCase{"Calling the restaurant about the page", false, VembaPose::calling},
                      PoseCase{"Still on the call", false, VembaPose::calling},
                      PoseCase{"Reading a page about trains", false, VembaPose::searching},
                      PoseCase{"Finding a table", false, VembaPose::searching},
                      PoseCase{"Updating memory", false, VembaPose::remembering},
                      PoseCase{"Learning a new skill", false, VembaPose::remembering},
                      PoseCase{"Messaging you now", false, VembaPose::notifying},
                      PoseCase{"Sending a notification", false, VembaPose::notifying},
                      PoseCase{"Signing in to Uber", false, VembaPose::booking},
                      PoseCase{"Setting up your routine", false, VembaPose::booking},
                      PoseCase{"Typing your address", false, VembaPose::browsing},
                      PoseCase{"BROWSING the shop", false, VembaPose::browsing},
                      PoseCase{"Picking an option", false, VembaPose::browsing},
                      PoseCase{"Pressing a key", false, VembaPose::browsing},
                      PoseCase{"Looking at the screen", false, VembaPose::browsing},
                      PoseCase{"Going back", false, VembaPose::browsing},
                      PoseCase{"Weighing things up", false, VembaPose::thinking}));

TEST(VembaPose, PosesThatShareAPictureShowTheSameOne) {
  EXPECT_EQ(VembaPose(VembaPose::searching).picture(), VembaPose(VembaPose::browsing).picture());
  EXPECT_EQ(VembaPose(VembaPose::booking).picture(), VembaPose(VembaPose::notifying).picture());
  EXPECT_EQ(VembaPose(VembaPose::celebrating).picture(), VembaPose(VembaPose::done).picture());
  // Guards against every pose returning one and the same path, which would satisfy the three
  // comparisons above.
  EXPECT_NE(VembaPose(VembaPose::thinking).picture(), VembaPose(VembaPose::done).picture());
  EXPECT_EQ(VembaPose(VembaPose::hero).picture(), QStringLiteral(":/brand/mascot_cutout.svg"));
  EXPECT_EQ(VembaPose(VembaPose::stuck).toString(), QStringLiteral("VembaPose.stuck"));
}

}  // namespace
}  // namespace vemba
