/*
 * Checks the import's rules as plain functions on values, with no container, clock or network.
 * They follow the data's path: a server reply is read into review items, each item is paired by
 * its id with the user's choice, and the pairs that pass the keep rule become the facts to save.
 * The limits for pasted text, the bulk selection and the grouping for display are checked beside
 * them.
 */
#include <gtest/gtest.h>

#include "features/inputs/domain/memory_import.h"
#include "features/inputs/domain/review_choice.h"

namespace vemba {
namespace {

// Ids are matched with their case, so "ChatGPT" isn't "chatgpt" and falls back to the other
// assistant, as an empty id does.
TEST(MemoryImportRecordsTest, AssistantsAreFoundByExactIdElseOtherAi) {
  const struct {
    const char* id;
    const char* name;
  } cases[] = {{"perplexity", "Perplexity"}, {"ChatGPT", "Other AI"}, {"", "Other AI"}, {"claude", "Claude"}};
  for (const auto& c : cases) EXPECT_EQ(assistantFor(c.id).name, c.name) << c.id;
  EXPECT_FALSE(otherAssistant().webUrl);
  QStringList sources;
  for (const ImportAssistant& a : inputsSources()) sources.append(a.id);
  // The order counts, as it is the order of the cards. Perplexity is a known assistant but not one
  // of these sources.
  EXPECT_EQ(sources, (QStringList{"chatgpt", "gemini", "claude"}));
}

// One bad entry must not cost the user the whole review, so entries are dropped or given defaults
// one by one instead of the reply being refused.
TEST(MemoryImportRecordsTest, ReviewReplyIsReadLeniently) {
  const ImportReview review = ImportReview::fromJson(Json{
      {"items",
       {Json{{"id", 42}, {"text", "Lives in Pune"}, {"category", "open_loops"}, {"certainty", "Confirmed"},
             {"sensitive", "true"}, {"conflictsWith", Json::object()}, {"duplicateOf", {{"id", "m1"}}}},
        Json{{"id", ""}, {"text", "No id"}},
        Json{{"id", "blank"}, {"text", "   "}},
        "not an object",
        Json{{"id", "b"}, {"text", " Has a cat "}, {"category", "openLoops"}, {"certainty", "inferred"},
             {"sensitive", true}, {"date", "2024"}, {"conflictsWith", {{"id", "m2"}, {"text", "Has a dog"}}}}}},
      {"excludedSecrets", "3"},
      {"limitations", "  Could not read the table.  "}});
  // Five entries come in and two are left: the empty id, the blank text and the bare string are
  // skipped.
  ASSERT_EQ(review.items.size(), 2);
  const ReviewItem& first = review.items[0];
  EXPECT_EQ(first.id, "42");
  EXPECT_EQ(first.category, ImportCategory::openLoops);
  // "Confirmed" with a capital isn't recognised and becomes uncertain, so a value that can't be
  // read never passes as confirmed.
  EXPECT_EQ(first.certainty, ImportCertainty::uncertain);
  // Only a JSON true marks a fact as sensitive; the string "true" doesn't. The empty conflict
  // object below is likewise read as no conflict.
  EXPECT_FALSE(first.sensitive);
  EXPECT_FALSE(first.conflictsWith);
  ASSERT_TRUE(first.duplicateOf);
  // An id is enough for a duplicate: its missing text becomes empty and its missing time becomes
  // the epoch.
  EXPECT_EQ(first.duplicateOf->text, "");
  EXPECT_EQ(first.duplicateOf->createdAt.toSecsSinceEpoch(), 0);
  const ReviewItem& second = review.items[1];
  // Reading keeps the blanks around the text; they are trimmed later, when the approved facts are
  // built.
  EXPECT_EQ(second.text, " Has a cat ");
  // The server's spelling is "open_loops"; the enum's own "openLoops" isn't accepted and ends up
  // as other.
  EXPECT_EQ(second.category, ImportCategory::other);
  EXPECT_EQ(second.certainty, ImportCertainty::inferred);
  EXPECT_TRUE(second.sensitive);
  EXPECT_EQ(second.date, "2024");
  EXPECT_EQ(second.conflictsWith->text, "Has a dog");
  // A number sent as a string is accepted, and a fraction is cut off, not rounded: 2.9 gives 2
  // further down.
  EXPECT_EQ(review.excludedSecrets, 3);
  EXPECT_EQ(review.limitations, "Could not read the table.");
  EXPECT_EQ(ImportReview::fromJson(Json{{"excludedSecrets", 2.9}}).excludedSecrets, 2);
}

TEST(MemoryImportRecordsTest, PastedTextMeasures) {
  const QString fourteen(14, u'x');
  // Both limits are inclusive: 30 characters at the least and 200000 at the most. In the third
  // case 14 + 2 + 14 makes exactly 30, the two being the newlines between the parts. In the last,
  // 199990 + 11 is already over, although the second part is all blanks.
  const struct {
    QStringList parts;
    bool readable;
  } cases[] = {
      {{QString(29, u'x')}, false},
      {{QString(30, u'x')}, true},
      {{fourteen, QStringLiteral("   "), fourteen}, true},  // the blank line between counts, the blank part not
      {{QString(200000, u'x')}, true},
      {{QString(199990, u'x'), QString(11, u' ')}, false},  // the shown length is over even though trimming is not
  };
  for (const auto& c : cases) EXPECT_EQ(canReadParts(c.parts), c.readable) << c.parts.join('|').size();
  EXPECT_EQ(joinedParts({" abc ", "", "def"}), "abc\n\ndef");
  // One character is counted for the gap, 3 + 1 + 3, while the joined text above has two newlines
  // there and is 8 long.
  EXPECT_EQ(pastedLength({"abc", "def"}), 7);
  EXPECT_EQ(groupThousands(200000), "200,000");
  EXPECT_EQ(groupThousands(12345), "12,345");
  EXPECT_EQ(groupThousands(999), "999");
  EXPECT_EQ(groupThousands(1000000), "1,000,000");
}

// By default an item that a tick alone is enough to keep, so each test states only what differs
// from that. The text follows from the id: "a" gives "Fact a".
ReviewItem item(const char* id, ImportCertainty certainty = ImportCertainty::confirmed, bool sensitive = false) {
  ReviewItem i;
  i.id = id;
  i.text = QStringLiteral("Fact ") + id;
  i.certainty = certainty;
  i.sensitive = sensitive;
  return i;
}

TEST(MemoryImportRecordsTest, TheKeepRuleNeedsEveryApproval) {
  ReviewItem conflicting = item("c");
  conflicting.conflictsWith = Memory{"m9", "Old", {}};
  // The choices are filled by position: text, ticked, sensitive approved, confirmed, conflict
  // decision. A new field put in between would silently shift these rows. Left out, the conflict
  // decision means keeping the existing memory, so a conflicting fact isn't kept by its tick
  // alone.
  const struct {
    const char* name;
    ReviewItem item;
    ReviewChoice choice;
    bool kept;
  } cases[] = {
      {"not ticked", item("a"), {"Fact a"}, false},
      {"ticked", item("a"), {"Fact a", true}, true},
      {"two characters", item("a"), {" ab ", true}, false},
      {"three characters", item("a"), {" abc ", true}, true},
      {"sensitive unapproved", item("s", ImportCertainty::confirmed, true), {"Fact s", true}, false},
      {"sensitive approved", item("s", ImportCertainty::confirmed, true), {"Fact s", true, true}, true},
      {"inferred unconfirmed", item("i", ImportCertainty::inferred), {"Fact i", true}, false},
      {"inferred confirmed", item("i", ImportCertainty::inferred), {"Fact i", true, false, true}, true},
      {"conflict kept existing", conflicting, {"Fact c", true}, false},
      {"conflict keep both", conflicting, {"Fact c", true, false, false, ConflictChoice::keepBoth}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(willKeep(c.item, c.choice), c.kept) << c.name;
}

// Only useImported carries the id of the memory to replace, so a names m1. With keepBoth the fact
// is saved as a new one and m2 stays untouched. The text sent is the edited one, trimmed, and the
// facts come in the order of the items.
TEST(MemoryImportRecordsTest, ApprovedFactsReplaceOnlyWhenUsingTheImportedOne) {
  ReviewItem a = item("a");
  a.conflictsWith = Memory{"m1", "Old a", {}};
  ReviewItem b = item("b");
  b.conflictsWith = Memory{"m2", "Old b", {}};
  ReviewItem plain = item("p");
  const ReviewChoices choices{{"a", {" New a ", true, false, false, ConflictChoice::useImported}},
                              {"b", {"New b", true, false, false, ConflictChoice::keepBoth}},
                              {"p", {"Plain", true}}};
  EXPECT_EQ(approvedFacts({a, b, plain}, choices),
            (QList<ImportFact>{{"New a", QStringLiteral("m1")}, {"New b", std::nullopt}, {"Plain", std::nullopt}}));
}

// Of the four items only "ok" gets a new tick: the others are sensitive, inferred or a duplicate.
// The tick already on the inferred "i" stays, because this selection only adds.
TEST(MemoryImportRecordsTest, SelectingNonSensitiveTicksOnlyPlainConfirmedFactsAndUnticksNothing) {
  ReviewItem duplicate = item("d");
  duplicate.duplicateOf = Memory{"m1", "Same", {}};
  const QList<ReviewItem> items{item("ok"), item("s", ImportCertainty::confirmed, true), item("i", ImportCertainty::inferred),
                                duplicate};
  ReviewChoices choices{{"i", {"Fact i", true}}};
  const ReviewChoices next = withNonSensitiveSelected(items, choices);
  QStringList ticked;
  for (const auto& [id, choice] : next)
    if (choice.selected) ticked.append(id);
  EXPECT_EQ(ticked, (QStringList{"ok", "i"}));
  // The items left unticked get an entry too, so there is a choice for each of the four.
  EXPECT_EQ(next.size(), 4u);
}

// Profile comes before work although a work item was first in the input. Inside a group the input
// order stays, and categories without items make no group.
TEST(MemoryImportRecordsTest, GroupsFollowTheCategoryOrder) {
  ReviewItem work = item("w");
  work.category = ImportCategory::work;
  ReviewItem profile = item("p");
  profile.category = ImportCategory::profile;
  ReviewItem work2 = item("w2");
  work2.category = ImportCategory::work;
  const auto groups = groupedByCategory({work, profile, work2});
  ASSERT_EQ(groups.size(), 2);
  EXPECT_EQ(groups[0].first, ImportCategory::profile);
  EXPECT_EQ(groups[1].second, (QList<ReviewItem>{work, work2}));
  EXPECT_EQ(label(ImportCategory::openLoops), "Pending tasks and open loops");
}

}  // namespace
}  // namespace vemba
