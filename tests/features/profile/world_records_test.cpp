/*
 * Checks how server replies become profile and world records, and how names become short marks and
 * icons. The record tests feed raw JSON to fromJson and compare the parsed fields, with the fake
 * backend's usual world as the sample for malformed entries. The mark and icon tests call plain
 * functions on tables of input. None of them needs a container, a clock or a network.
 */
#include <gtest/gtest.h>

#include "core/design/icons.h"
#include "features/profile/domain/world.h"
#include "features/profile/domain/world_marks.h"
#include "support/know_you_backend.h"

namespace vemba {
namespace {

// Parsing never fails outright here: -5 becomes 0, 250 becomes 100, the text "40" is read as a
// number, and the summary is trimmed. An array, a bare text and null each give an empty profile.
TEST(ProfileRecords, UnderstandingIsClampedAndAnythingButAnObjectIsEmpty) {
  const struct {
    Json reply;
    int understanding;
    QString summary;
  } cases[] = {
      {Json{{"understanding", -5}}, 0, ""},
      {Json{{"understanding", 250}, {"summary", "  Hi  "}}, 100, "Hi"},
      {Json{{"summary", "x"}}, 0, "x"},
      {Json{{"understanding", "40"}}, 40, ""},
      {Json::array({1, 2}), 0, ""},
      {Json("text"), 0, ""},
      {Json(), 0, ""},
  };
  for (const auto& c : cases) {
    const Profile p = Profile::fromJson(c.reply);
    EXPECT_EQ(p.understanding, c.understanding) << c.reply.dump();
    EXPECT_EQ(p.summary, c.summary) << c.reply.dump();
  }
}

// One bad entry costs only itself: the area, tag or unit it stands for is dropped and its
// neighbours are still read.
TEST(ProfileRecords, TheWorldKeepsAreasWithAKeyAndReadsTagsUnitsAndEvidenceLeniently) {
  const World world = World::fromJson(KnowYouBackend::usualWorld());
  QStringList keys;
  for (const WorldArea& a : world.areas) keys.append(a.key);
  EXPECT_EQ(keys, (QStringList{"health", "food", "travel", "money"})) << "no key, no area; not an object, no area";

  const WorldArea food = *world.area(QStringLiteral("food"));
  EXPECT_EQ(food.summary, "Vegetarian, strong coffee, late dinners.");
  ASSERT_EQ(food.tags.size(), 3) << "the blank label and the number are dropped";
  EXPECT_EQ(food.tags[0].icon, "leaf");
  EXPECT_EQ(food.tags[1].label, "Coffee");
  EXPECT_EQ(food.tags[1].icon, "tag") << "no icon reads as the price tag's name";
  EXPECT_EQ(food.affinity, (QStringList{"Bloom", "green box", "Blue Tokai", "Third Wave", "Subko"}));

  // The blank statement goes though it has evidence; the rest by confidence, highest first.
  QStringList statements;
  QList<double> confidences;
  for (const LearningUnit& u : food.units) {
    statements.append(u.statement);
    confidences.append(u.confidence);
  }
  EXPECT_EQ(statements, (QStringList{"You eat vegetarian", "You like it strong", "You eat late"}));
  EXPECT_EQ(confidences, (QList<double>{1.0, 0.125, 0.0})) << "1.5 is clamped, a text reads as 0";
  const LearningUnit& coffee = food.units[1];
  // 0.125 is 12.5 percent, which rounds up to 13.
  EXPECT_EQ(coffee.percent(), 13);
  ASSERT_EQ(coffee.memories.size(), 2) << "evidence without an id is dropped";
  EXPECT_EQ(coffee.memories[1].id, "m2");
  EXPECT_EQ(coffee.memories[1].createdAt.toMSecsSinceEpoch(), 0) << "no date keeps 1 January 1970";
  EXPECT_EQ(food.units[0].action, "I leave meat out of orders.");

  EXPECT_FALSE(world.area(QStringLiteral("health"))->known());
  // An unknown key gives an empty optional, so callers have to test the result before they use it.
  EXPECT_FALSE(world.area(QStringLiteral("nowhere")));
  EXPECT_TRUE(World::fromJson(Json("nope")).areas.isEmpty());
}

// This is a stable split and not a sort: the reply has health, food, travel, money, and as food
// and travel are known they move ahead while each group keeps its order.
TEST(ProfileRecords, OrderedPutsKnownAreasFirstEachInTheServersOrder) {
  QStringList keys;
  for (const WorldArea& a : World::fromJson(KnowYouBackend::usualWorld()).ordered()) keys.append(a.key);
  EXPECT_EQ(keys, (QStringList{"food", "travel", "health", "money"}));
}

// 0.125 gives 12.5 and so 13, 0.005 gives 0.5 and so 1, while 0.994 gives 99.4 and stays at 99.
// Rounding halves to even would turn the first into 12.
TEST(ProfileRecords, PercentRoundsHalvesAwayFromZero) {
  for (const auto& [confidence, percent] : {std::pair{0.125, 13}, {0.005, 1}, {0.994, 99}, {0.0, 0}, {1.0, 100}}) {
    LearningUnit unit;
    unit.confidence = confidence;
    EXPECT_EQ(unit.percent(), percent) << confidence;
  }
}

// Two or more words give the first grapheme of the first two, in capitals; a single word gives its
// first two graphemes with their case kept, so "Bloom" is "Bl" and "x" stays "x". Emoji joined by
// U+200D, and a letter with its combining accent, count as one grapheme; cutting by code units
// would split them.
TEST(WorldMarks, BrandMarksCountGraphemes) {
  const struct {
    QString name;
    QString mark;
  } cases[] = {
      {"", "?"},
      {"   ", "?"},
      {"green box", "GB"},
      {"  green   box  store ", "GB"},
      {"Bloom", "Bl"},
      {QStringLiteral("\U0001F33F\U0001F375 Tea"), QStringLiteral("\U0001F33FT")},
      {QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467Family"), QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467F")},
      {QStringLiteral("e\u0301clair"), QStringLiteral("e\u0301c")},
      {"x", "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(brandMark(c.name), c.mark) << c.name.toStdString();
}

TEST(WorldMarks, EveryIconIsInTheIconFontAndUnknownNamesFallBack) {
  // Loaded before the loops below, which ask whether each name is in the icon font.
  Icons::loadFonts();
  const QStringList areas{"food", "travel", "health", "family", "work", "shopping", "groceries", "money", "other"};
  for (const QString& key : areas) EXPECT_TRUE(Icons::exists(areaIcon(key))) << key.toStdString() << " " << areaIcon(key).toStdString();
  const QStringList tags{"leaf",  "coffee", "pizza", "diamond", "fish", "apple",  "clock",    "cart",  "seat", "wallet",
                         "sun",   "card",   "moon",  "home",    "heart", "plane", "person",   "car",   "dumbbell",
                         "bag",   "swim",   "star",  "ball",    "calendar", "briefcase", "pill", "rocket", "book",
                         "music", "tag"};
  for (const QString& name : tags) EXPECT_TRUE(Icons::exists(tagIcon(name))) << name.toStdString() << " " << tagIcon(name).toStdString();
  // With its capital, "Food" is not a key and gets the same fallback as any unknown name.
  EXPECT_EQ(areaIcon("Food"), areaIcon("unknown")) << "keys are exact";
  // "tag" has no icon apart from the fallback: both give "sell".
  EXPECT_EQ(tagIcon("tag"), tagIcon("something else"));
  EXPECT_EQ(areaIcon("unknown"), "auto_awesome");
  EXPECT_EQ(tagIcon("unknown"), "sell");
}

}  // namespace
}  // namespace vemba
