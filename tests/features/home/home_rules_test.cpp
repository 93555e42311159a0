/*
 * Tests the home screen's rules as plain functions, without building any interface. Two parameter
 * tables feed facts to the body choice and sizes to the top bar placement, and each row becomes a
 * named test. The remaining tests build small lists of conversations and routines to check which
 * chat counts as running and how many routines are active.
 */
#include <gtest/gtest.h>

#include "features/home/domain/home_body.h"
#include "features/home/domain/home_live.h"
#include "features/home/domain/home_top_bar_layout.h"

namespace vemba {
namespace {

// The name becomes part of the test's name, so it has to be unique in the table and use only
// letters, digits and underscores.
struct BodyCase {
  const char* name;
  HomeFacts facts;
  HomeBody body;
  bool composerEnabled;
};

// An empty starting value means no start is under way. An empty connected value means the apps are
// not known yet, which differs from false, none connected.
HomeFacts facts(std::optional<Delivery> starting, bool call, std::optional<bool> connected, bool channel) {
  HomeFacts f;
  f.starting = starting;
  f.callMode = call;
  f.hasConnectedApp = connected;
  f.channelCardShown = channel;
  return f;
}

class HomeBodyTable : public ::testing::TestWithParam<BodyCase> {};

TEST_P(HomeBodyTable, PicksTheBody) {
  EXPECT_EQ(chooseHomeBody(GetParam().facts), GetParam().body);
  EXPECT_EQ(homeComposerEnabled(GetParam().facts), GetParam().composerEnabled);
}

// The rows also fix the order of precedence. A start under way or failed wins over call mode, and
// call mode wins over the first-run body. First run needs a known "none connected" and no channel
// card. The composer is off only while starting, so a failed start can be edited and sent again.
INSTANTIATE_TEST_SUITE_P(
    Cases, HomeBodyTable,
    ::testing::Values(
        BodyCase{"apps_loading_is_idle", facts({}, false, std::nullopt, false), HomeBody::idle, true},
        BodyCase{"none_connected_is_first_run", facts({}, false, false, false), HomeBody::firstRun, true},
        BodyCase{"channel_card_keeps_idle", facts({}, false, false, true), HomeBody::idle, true},
        BodyCase{"connected_is_idle", facts({}, false, true, false), HomeBody::idle, true},
        BodyCase{"call_mode_asks_who", facts({}, true, false, false), HomeBody::callQuestion, true},
        BodyCase{"sending_is_starting", facts(Delivery::sending, false, true, false), HomeBody::starting, false},
        BodyCase{"transcribing_is_starting", facts(Delivery::transcribing, true, true, false), HomeBody::starting,
                 false},
        BodyCase{"failed_start_offers_retry", facts(Delivery::failed, false, false, false), HomeBody::failed, true},
        BodyCase{"failed_in_call_mode", facts(Delivery::failed, true, true, false), HomeBody::failed, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct BarCase {
  const char* name;
  qreal width;
  qreal endWidth;
  qreal markX;
  qreal endX;
};

class HomeTopBarTable : public ::testing::TestWithParam<BarCase> {};

// The wordmark is 67.37 wide and 31 high; the bar is 44 high.
TEST_P(HomeTopBarTable, PlacesTheWordmarkAndTheEndGroup) {
  const BarCase& c = GetParam();
  const HomeTopBarPlacement placed = placeHomeTopBar(QSizeF(c.width, 44), QSizeF(67.37, 31), QSizeF(c.endWidth, 36));
  EXPECT_NEAR(placed.wordmark.x(), c.markX, 0.01);
  // Both parts are centred in the height of 44: (44 - 31) / 2 = 6.5 for the wordmark and (44 - 36)
  // / 2 = 4 for the end group.
  EXPECT_NEAR(placed.wordmark.y(), 6.5, 0.01);
  EXPECT_NEAR(placed.end.x(), c.endX, 0.01);
  EXPECT_NEAR(placed.end.y(), 4, 0.01);
}

// The end group sits 16 from the right edge, so endX is width - 16 - endWidth: 360 - 16 - 180 =
// 164. The wordmark is centred on the whole bar unless it would come within 6 of that group; then
// it moves left, but not past 72.
INSTANTIATE_TEST_SUITE_P(
    Cases, HomeTopBarTable,
    ::testing::Values(
        // Nothing at the end: centred.
        BarCase{"empty_end_centred", 360, 0, (360 - 67.37) / 2, 344},
        // Two circles at 360: the end starts at 264, so the mark stays centred (146.3 + 67.4 < 258).
        BarCase{"narrow_end_keeps_centre", 360, 80, (360 - 67.37) / 2, 264},
        // A wide group at 360 pushes the mark left: 360 - 16 - 180 - 6 - 67.37.
        BarCase{"wide_end_pushes_left", 360, 180, 90.63, 164},
        // Wider still: 360 - 16 - 200 - 6 - 67.37 = 70.63, held at 72.
        BarCase{"wider_end_held_at_72", 360, 200, 72, 144},
        // At 480 the same group leaves room: R = 258, centred 206.3 + 67.4 = 273.7 > 258 → 190.63.
        BarCase{"wide_end_at_480", 480, 200, 190.63, 264},
        // Even wider than the room: held at 72 and left overlapping.
        BarCase{"wider_than_room_stops_at_72", 300, 220, 72, 64},
        BarCase{"wide_bar_centred", 1200, 200, (1200 - 67.37) / 2, 984}),
    [](const auto& info) { return std::string(info.param.name); });

// Times differ only in the minute, so a higher minute means a newer conversation. It must stay
// within 0 to 59 to form a valid time.
Conversation chat(const char* id, ConversationKind kind, ConversationStatus status, int minute) {
  Conversation c;
  c.id = QString::fromLatin1(id);
  c.kind = kind;
  c.status = status;
  c.updatedAt = QDateTime(QDate(2026, 3, 1), QTime(9, minute), Qt::UTC);
  return c;
}

TEST(HomeLiveTask, TheNewestWorkingChatRuns) {
  using K = ConversationKind;
  using S = ConversationStatus;
  EXPECT_FALSE(runningChatOf(std::nullopt));
  // The routine and the call are active and newer than the chat, yet neither counts, because only
  // conversations of the chat kind do.
  EXPECT_FALSE(runningChatOf(QList<Conversation>{chat("a", K::chat, S::idle, 5), chat("r", K::routine, S::working, 9),
                                                 chat("c", K::call, S::waiting, 9)}));
  // Waiting counts as running too. The idle chat is the newest at minute 9 but is passed over, so
  // minute 7 wins over minute 1.
  const auto running = runningChatOf(QList<Conversation>{chat("old", K::chat, S::working, 1),
                                                         chat("new", K::chat, S::waiting, 7),
                                                         chat("idle", K::chat, S::idle, 9)});
  ASSERT_TRUE(running);
  EXPECT_EQ(running->id, QStringLiteral("new"));
}

TEST(HomeRoutinesRow, CountsEnabledRoutinesOnceListed) {
  auto routine = [](bool enabled) {
    Routine r;
    r.enabled = enabled;
    return r;
  };
  // A list that has not arrived gives no count, kept apart from the 0 of a list with nothing
  // enabled.
  EXPECT_EQ(activeRoutines(std::nullopt), std::nullopt);
  EXPECT_EQ(activeRoutines(QList<Routine>{routine(false), routine(false)}), 0);
  EXPECT_EQ(activeRoutines(QList<Routine>{routine(true), routine(false), routine(true), routine(true), routine(false)}),
            3);
}

}  // namespace
}  // namespace vemba
