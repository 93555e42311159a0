/*
 * Exercises how a discover feed is read from JSON and then queried through tabs, saved ideas,
 * search and the picked mark, and how events and share text are written. The query tests start
 * from sampleFeed, whose ideas come from idea(), and compare through idsOf, so order counts as
 * much as membership. The feed is a plain value here: no container, clock or network takes part.
 */
#include <gtest/gtest.h>

#include "features/discover/domain/discover_feed.h"

namespace vemba {
namespace {

// Copies extra last, so it can replace a default: idea "b" below swaps "Does a thing." for its own
// description.
Json idea(const char* id, const char* headline, const char* category, Json extra = Json::object()) {
  Json out{{"id", id}, {"headline", headline}, {"description", "Does a thing."}, {"category", category}};
  for (auto it = extra.begin(); it != extra.end(); ++it) out[it.key()] = it.value();
  return out;
}

QStringList idsOf(const QList<DiscoverIdea>& ideas) {
  QStringList out;
  for (const DiscoverIdea& i : ideas) out.append(i.id);
  return out;
}

// "ghost" is listed as trending and saved but has no idea, so resolving ids has something to drop.
// "flatmates" occurs only in an example, which lets the search test tell examples from searched
// fields.
DiscoverFeed sampleFeed() {
  return DiscoverFeed::fromJson(Json{
      {"categories", {"Money", "Travel"}},
      {"ideas",
       {idea("a", "Track my spending", "Money", Json{{"keywords", {"budget"}}}),
        idea("b", "Plan a weekend trip", "Travel", Json{{"description", "Finds trains for PARENTS."}}),
        idea("c", "Split the rent", "Money", Json{{"example", "saving money with flatmates"}})}},
      {"picked", "a"},
      {"trending", {"c", "ghost", "a"}},
      {"saved", {"b", "ghost"}}});
}

TEST(DiscoverFeedTest, ReadsLenientlyDroppingIdeasWithoutAnIdAndUnknownExecutions) {
  const DiscoverFeed feed = DiscoverFeed::fromJson(Json{
      {"categories", "not a list"},
      {"ideas",
       {idea("", "Blank id", "Money"), Json{{"headline", "No id"}}, "not an object",
        Json{{"id", 7}, {"headline", 3}, {"executions", {"once", "teleport", "intent", 4}}, {"keywords", "x"}}}},
      {"saved", {1, "b"}}});
  EXPECT_TRUE(feed.categories.isEmpty());
  ASSERT_EQ(feed.ideas.size(), 1);
  const DiscoverIdea& only = feed.ideas.first();
  // Numbers are read as text: id 7 becomes "7", and the saved id 1 further down becomes "1".
  EXPECT_EQ(only.id, "7");
  EXPECT_EQ(only.headline, "3");
  EXPECT_EQ(only.executions, (QList<DiscoverExecution>{DiscoverExecution::once, DiscoverExecution::intent}));
  EXPECT_TRUE(only.can(DiscoverExecution::intent));
  EXPECT_FALSE(only.can(DiscoverExecution::routine));
  // A bare string is not taken as a one-item list.
  EXPECT_TRUE(only.keywords.isEmpty());
  EXPECT_EQ(only.example, "");
  EXPECT_FALSE(feed.picked.has_value());
  // Saved ids are kept as sent, even though no idea here is called "b"; savedIdeas drops unknown
  // ones when it resolves them.
  EXPECT_EQ(feed.saved, (QStringList{"1", "b"}));
}

TEST(DiscoverFeedTest, WithSavedPutsTheIdFirstOnceOrTakesItOut) {
  DiscoverFeed feed;
  feed.saved = {"x", "y", "z"};
  // "y" moves from second place to first instead of appearing twice.
  EXPECT_EQ(feed.withSaved("y", true).saved, (QStringList{"y", "x", "z"}));
  EXPECT_EQ(feed.withSaved("n", true).saved, (QStringList{"n", "x", "y", "z"}));
  EXPECT_EQ(feed.withSaved("y", false).saved, (QStringList{"x", "z"}));
  // withSaved returns a changed feed and leaves its source alone, so callers must use the result.
  EXPECT_EQ(feed.saved, (QStringList{"x", "y", "z"}));
}

TEST(DiscoverFeedTest, TabsResolveTheirIdeasInTheirOwnOrder) {
  const DiscoverFeed feed = sampleFeed();
  EXPECT_EQ(discoverTabs(feed), (QStringList{"For You", "Trending", "Money", "Travel"}));
  const struct {
    const char* tab;
    QStringList ids;
  } cases[] = {
      {"For You", {"a", "b", "c"}},
      {"Trending", {"c", "a"}},
      {"Money", {"a", "c"}},
      {"Health & Wellness", {}},
      {"money", {}},
  };
  // Trending follows its own list, so c, ghost, a gives c, a, while Money follows the order of the
  // ideas and gives a, c. An unknown tab, or one in the wrong case, is empty.
  for (const auto& c : cases) EXPECT_EQ(idsOf(ideasOnTab(feed, c.tab)), c.ids) << c.tab;
  EXPECT_EQ(idsOf(savedIdeas(feed)), (QStringList{"b"}));
}

TEST(DiscoverFeedTest, OnlyTheFirstIdeaOfForYouIsMarkedPicked) {
  DiscoverFeed feed = sampleFeed();
  EXPECT_TRUE(isPickedForYou(feed, "For You", 0));
  EXPECT_FALSE(isPickedForYou(feed, "For You", 1));
  EXPECT_FALSE(isPickedForYou(feed, "Trending", 0));
  feed.picked = "b";
  EXPECT_FALSE(isPickedForYou(feed, "For You", 0));
  // With no ideas, index 0 must give false and not reach for a first idea.
  feed.ideas.clear();
  feed.picked = "a";
  EXPECT_FALSE(isPickedForYou(feed, "For You", 0));
}

TEST(DiscoverFeedTest, SearchMatchesAnyWordInHeadlineDescriptionCategoryOrKeywords) {
  const DiscoverFeed feed = sampleFeed();
  const struct {
    const char* query;
    QStringList ids;
  } cases[] = {
      {"   ", {}},
      {"", {}},
      {"BUDGET", {"a"}},
      {"parents  rent", {"b", "c"}},
      {"trav", {"b"}},
      {"flatmates", {}},  // the example is not searched
      {"money", {"a", "c"}},
  };
  // One matching word is enough: "parents  rent" finds b by its description and c by its headline.
  // Part of a word matches too, and a blank query finds nothing.
  for (const auto& c : cases) EXPECT_EQ(idsOf(searchIdeas(feed, c.query)), c.ids) << c.query;
}

TEST(DiscoverFeedTest, EventsCarryOnlyTheFieldsTheyHave) {
  const struct {
    DiscoverEvent event;
    Json json;
  } cases[] = {
      {{DiscoverEventKind::tryIt, QStringLiteral("a"), std::nullopt}, Json{{"kind", "try"}, {"idea", "a"}}},
      {{DiscoverEventKind::category, std::nullopt, QStringLiteral("Money")}, Json{{"kind", "category"}, {"category", "Money"}}},
      {{DiscoverEventKind::open, std::nullopt, std::nullopt}, Json{{"kind", "open"}}},
      {{DiscoverEventKind::search, std::nullopt, std::nullopt}, Json{{"kind", "search"}}},
      {{DiscoverEventKind::unsave, QStringLiteral("b"), std::nullopt}, Json{{"kind", "unsave"}, {"idea", "b"}}},
  };
  // Whole objects are compared, so an absent idea or category must be left out, not written as
  // null.
  for (const auto& c : cases) EXPECT_EQ(c.event.toJson(), c.json) << c.json.dump();
}

TEST(DiscoverFeedTest, ShareTextHasTheLinkOnlyWhenThereIsOne) {
  DiscoverIdea idea;
  idea.headline = "Split the rent";
  idea.description = "Keeps flatmates even.";
  EXPECT_EQ(discoverShareText(idea), "Look what Vemba can do! \u2728\n\nSplit the rent \u2014 Keeps flatmates even.");
  idea.shareUrl = "https://vemba.test/i/c";
  EXPECT_EQ(discoverShareText(idea).split("\n\n").last(), "https://vemba.test/i/c");
}

}  // namespace
}  // namespace vemba
