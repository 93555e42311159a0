/*
 * Pins down how For You cards and their parts are read from loosely typed JSON. Most tests lay a
 * few members over a minimal readable card through cardJson, parse the result with card(), and
 * compare the fields or the getters derived from them. Layout, icon and colour pair are also
 * parsed on their own. The tables show where a bad value drops an entry, falls back to a default
 * or leaves a field unset, and which texts are trimmed; these rules differ from field to field, so
 * a change to one reader should be checked against its own rows.
 */
#include <gtest/gtest.h>

#include "features/foryou/domain/foryou_card.h"

namespace vemba {
namespace {

// A readable card with the given members laid over {"id": "c1", "title": "Trip"}.
Json cardJson(const Json& extra = Json::object()) {
  Json card{{"id", "c1"}, {"title", "Trip"}};
  for (auto it = extra.begin(); it != extra.end(); ++it) card[it.key()] = it.value();
  return card;
}

// A card that does not read is reported with its JSON, and the test goes on with a default card
// instead of dereferencing an empty optional.
ForYouCard card(const Json& extra = Json::object()) {
  auto read = ForYouCard::tryParse(cardJson(extra));
  EXPECT_TRUE(read) << extra.dump();
  return read.value_or(ForYouCard{});
}

TEST(ForYouCardRecord, RequiresAnObjectWithIdAndReadableTitle) {
  // Id and title must both hold more than spaces, and a bare string is not taken as an id.
  const std::vector<Json> unreadable{Json(),
                                     Json::array(),
                                     Json("c1"),
                                     Json{{"id", "c1"}},
                                     Json{{"id", "  "}, {"title", "Trip"}},
                                     Json{{"id", "c1"}, {"title", "   "}},
                                     Json{{"title", "Trip"}}};
  for (const Json& json : unreadable) EXPECT_FALSE(ForYouCard::tryParse(json)) << json.dump();
  // The id may be a number and becomes text, while the title is trimmed.
  ForYouCard numeric = card({{"id", 42}, {"title", " Trip "}});
  EXPECT_EQ(numeric.id, QStringLiteral("42"));
  EXPECT_EQ(numeric.title, QStringLiteral("Trip"));
}

TEST(ForYouCardRecord, DefaultsOfABareCard) {
  ForYouCard bare = card();
  EXPECT_EQ(bare.category, ForYouCategory::other);
  EXPECT_EQ(bare.status, ForYouStatus::watching);
  // Two rows is also what the unreadable homeRows values in the next test fall back to.
  EXPECT_EQ(bare.homeRows, 2);
  EXPECT_EQ(bare.body, QString());
  EXPECT_FALSE(bare.tier || bare.rawTier || bare.kind || bare.subtitle || bare.full || bare.tracker);
  EXPECT_EQ(bare.layout, ForYouLayout{});
  EXPECT_FALSE(bare.signatureImage || bare.hidesWhenRead);
}

TEST(ForYouCardRecord, HomeRowsCategoryTierAndStatus) {
  struct HomeRows {
    Json value;
    int rows;
  };
  // Values above the limit are capped, so 7 gives 4, but 0 goes back to the default 2 and is not
  // raised to 1. Numeric text counts, so "3" gives 3.
  for (const auto& [value, rows] : std::vector<HomeRows>{
           {7, 4}, {0, 2}, {Json(), 2}, {"abc", 2}, {"3", 3}, {2.9, 2}, {3, 3}, {true, 2}}) {
    EXPECT_EQ(card({{"homeRows", value}}).homeRows, rows) << value.dump();
  }

  struct Category {
    Json value;
    ForYouCategory category;
  };
  // Categories match by exact name: neither case nor surrounding spaces are forgiven, and a miss
  // is other, not an unreadable card.
  for (const auto& [value, category] : std::vector<Category>{{"inbox", ForYouCategory::inbox},
                                                              {"Inbox", ForYouCategory::other},
                                                              {" inbox", ForYouCategory::other},
                                                              {"", ForYouCategory::other},
                                                              {"travel", ForYouCategory::travel},
                                                              {3, ForYouCategory::other}}) {
    EXPECT_EQ(card({{"category", value}}).category, category) << value.dump();
  }

  // An empty label here means the label is not checked for that row, not that the card must have
  // none.
  struct Tier {
    Json extra;
    std::optional<ForYouTier> tier;
    std::optional<QString> rawTier;
    ForYouStatus status;
    std::optional<QString> label;
  };
  // Tier and status interact. "doing" forces handling even over a sent needs_you, while needs_ok
  // only supplies needsYou when no status is sent, so an explicit watching stays. An unknown tier
  // is kept trimmed in rawTier and labelled from its words: "urgent_now" gives "Urgent now". A
  // known tag beats an unknown tier and leaves rawTier empty, and the first known tag wins: done
  // before ask.
  const std::vector<Tier> tiers{
      {{{"tier", "doing"}, {"status", "needs_you"}}, ForYouTier::doing, {}, ForYouStatus::handling, "Doing"},
      {{{"tier", "needs_ok"}}, ForYouTier::needsOk, {}, ForYouStatus::needsYou, "Needs your OK"},
      {{{"tier", " ask "}}, ForYouTier::ask, {}, ForYouStatus::needsYou, "Question"},
      {{{"tier", "needs_ok"}, {"status", "watching"}}, ForYouTier::needsOk, {}, ForYouStatus::watching, {}},
      {{{"tier", "suggest"}, {"status", " needs_you"}}, ForYouTier::suggest, {}, ForYouStatus::watching, {}},
      {{{"status", "handling"}}, {}, {}, ForYouStatus::handling, {}},
      {{{"status", Json()}}, {}, {}, ForYouStatus::watching, {}},
      {{{"tier", "urgent_now"}}, {}, QStringLiteral("urgent_now"), ForYouStatus::watching, "Urgent now"},
      {{{"tier", " waiting_on_you "}}, {}, QStringLiteral("waiting_on_you"), ForYouStatus::watching, "Waiting on you"},
      {{{"tier", "urgent"}, {"tags", {"x", " ask "}}}, ForYouTier::ask, {}, ForYouStatus::needsYou, "Question"},
      {{{"tags", {"done", "ask"}}}, ForYouTier::done, {}, ForYouStatus::watching, "Done"},
      {{{"tier", 5}}, {}, {}, ForYouStatus::watching, {}},
      {{{"tier", "  "}}, {}, {}, ForYouStatus::watching, {}},
      {{{"tier", "__"}}, {}, QStringLiteral("__"), ForYouStatus::watching, {}},
  };
  for (const Tier& c : tiers) {
    SCOPED_TRACE(c.extra.dump());
    ForYouCard read = card(c.extra);
    EXPECT_EQ(read.tier, c.tier);
    EXPECT_EQ(read.rawTier, c.rawTier);
    EXPECT_EQ(read.status, c.status);
    if (c.label) {
      EXPECT_EQ(read.tierLabel(), c.label);
    }
  }
}

TEST(ForYouCardRecord, FactsActionsAndSourcesSkipWhatDoesNotRead) {
  ForYouCard read = card({{"facts",
                           {{{"label", "When"}, {"value", " 9:00 "}},
                            {{"label", "Where"}, {"value", "  "}},
                            {{"value", 3}},
                            "not an object"}},
                          {"actions",
                           {{{"id", "a1"}, {"label", " Go "}, {"style", "primary"}},
                            {{"id", "  "}, {"label", "Blank id"}},
                            {{"id", ""}, {"label", "Empty id"}},
                            {{"id", "a3"}, {"label", "  "}},
                            {{"id", "a4"}, {"label", "Odd"}, {"style", "Primary"}}}},
                          {"sources",
                           {{{"publisher", " Daily "}, {"url", " https://x.test "}, {"credibility", "80"}},
                            {{"publisher", "Ftp"}, {"url", "ftp://x"}},
                            {{"publisher", "  "}, {"url", "https://y"}},
                            {{"publisher", "P"}, {"url", "http://z"}, {"credibility", true}, {"date", " May "}},
                            {{"publisher", "Q"}, {"url", "http://q"}, {"credibility", 72.9}}}}});
  // A blank value drops the fact, but a missing label does not: the number 3 stays as "3" under an
  // empty label. The string entry is skipped.
  ASSERT_EQ(read.facts.size(), 2);
  EXPECT_EQ(read.facts[0], (ForYouFact{QStringLiteral("When"), QStringLiteral("9:00")}));
  EXPECT_EQ(read.facts[1], (ForYouFact{QString(), QStringLiteral("3")}));

  QStringList ids;
  for (const ForYouAction& a : read.actions) ids.append(a.id);
  EXPECT_EQ(ids, (QStringList{"a1", "  ", "a4"}));  // the card only tests an id for emptiness
  EXPECT_EQ(read.actions[0].label, QStringLiteral("Go"));
  EXPECT_EQ(read.actions[0].style, ForYouActionStyle::primary);
  // Style names are case-sensitive, so "Primary" falls back to secondary while the action itself
  // stays.
  EXPECT_EQ(read.actions[2].style, ForYouActionStyle::secondary);
  // Read on its own through tryParse, the same blank id is refused, so the two ways in are not
  // interchangeable.
  EXPECT_FALSE(ForYouAction::tryParse(Json{{"id", "  "}, {"label", "Blank id"}}));

  // Three of five remain: the ftp address and the blank publisher are dropped, while both http and
  // https are accepted.
  ASSERT_EQ(read.sources.size(), 3);
  EXPECT_EQ(read.sources[0], (ForYouSource{QStringLiteral("Daily"), QString(), QStringLiteral("https://x.test"),
                                           std::nullopt, 80}));
  // A credibility of true reads as 100, the text "80" as 80, and 72.9 loses its fraction to become
  // 72.
  EXPECT_EQ(read.sources[1].credibility, 100);
  // The date keeps its spaces, unlike the publisher and the url, which are trimmed.
  EXPECT_EQ(read.sources[1].date, QStringLiteral(" May "));
  EXPECT_EQ(read.sources[2].credibility, 72);
}

TEST(ForYouCardRecord, ActionFieldsAsSentOrTrimmed) {
  // The id, url and compose text keep their spaces, while value is trimmed, which is why " on "
  // still counts as on.
  ForYouAction a = ForYouAction::fromJson({{"id", " a1 "},
                                           {"label", "Snooze"},
                                           {"style", "toggle"},
                                           {"url", " https://x "},
                                           {"value", " on "},
                                           {"snoozeHours", 1.5},
                                           {"about", "  "},
                                           {"disabled", "true"},
                                           {"compose", " Hi "},
                                           {"art", "alarm"}});
  EXPECT_EQ(a.id, QStringLiteral(" a1 "));
  EXPECT_EQ(a.url, QStringLiteral(" https://x "));
  EXPECT_EQ(a.value, QStringLiteral("on"));
  EXPECT_TRUE(a.isOn());
  EXPECT_EQ(a.snoozeHours, 1.5);
  EXPECT_EQ(a.about, std::nullopt);
  // Only a JSON boolean disables an action; the text "true" does not.
  EXPECT_FALSE(a.disabled);
  EXPECT_EQ(a.compose, QStringLiteral(" Hi "));
  EXPECT_EQ(a.art, ForYouIcon::named(QStringLiteral("alarm")));
  // Hours must be a JSON number: 1.5 is read above, but the text "2" leaves the field unset.
  EXPECT_EQ(ForYouAction::fromJson({{"snoozeHours", "2"}, {"value", ""}}).snoozeHours, std::nullopt);
  EXPECT_EQ(ForYouAction::fromJson({{"value", ""}}).value, QString());
}

TEST(ForYouCardRecord, ListsTimesAndFlags) {
  ForYouCard read = card({{"needs", {" the date ", "", "  ", 3, Json()}},
                          {"chips", {" a ", "", "b"}},
                          {"rows", {{{"title", "Anna"}}, {{"title", " "}}, "x"}},
                          {"createdAt", "2025-06-11T08:00:00Z"},
                          {"expiresAt", "soon"},
                          {"startsAt", 1718000000},
                          {"signature", ""},
                          {"signatureImage", true},
                          {"hidesWhenRead", "yes"},
                          {"subtitle", "  "},
                          {"badge", 2},
                          {"kind", " reply_drafts "}});
  // Blank and null entries go, the rest are trimmed, and the number 3 is kept as text.
  EXPECT_EQ(read.needs, (QStringList{"the date", "3"}));
  EXPECT_EQ(read.chips, (QStringList{"a", "b"}));
  EXPECT_EQ(read.rows.size(), 1);
  EXPECT_EQ(read.createdAt, QDateTime(QDate(2025, 6, 11), QTime(8, 0), Qt::UTC));
  // Times are read from date text only. "soon" does not parse, and a bare number such as
  // 1718000000 is not taken as a timestamp; both leave the field unset without costing the card.
  EXPECT_EQ(read.expiresAt, std::nullopt);
  EXPECT_EQ(read.startsAt, std::nullopt);
  EXPECT_EQ(read.signature, QString());  // an empty signature stays empty
  EXPECT_EQ(card().signature, std::nullopt);
  EXPECT_TRUE(read.signatureImage);
  // Flags need a real boolean: signatureImage is sent as true and holds, "yes" does not.
  EXPECT_FALSE(read.hidesWhenRead);
  EXPECT_EQ(read.subtitle, std::nullopt);
  EXPECT_EQ(read.badge, QStringLiteral("2"));
  // The kind is trimmed before it is compared, so the padded value still makes a reply draft.
  EXPECT_TRUE(read.isReplyDraft());
  EXPECT_TRUE(read.isPendingReply());
  EXPECT_FALSE(read.isList());  // rows, but a reply draft
}

TEST(ForYouCardRecord, GettersByKindAndLabel) {
  struct Case {
    Json extra;
    bool isList;
    std::optional<QString> chip;
    std::optional<QString> done;
  };
  // The first two rows differ only in kind, and the label moves with it: a digest shows it as its
  // chip, an orders card in its done line, never both here. The done line needs the done tier as
  // well as a label. Either a second line of body or one readable row makes a list.
  const std::vector<Case> cases{
      {{{"tier", "done"}, {"kind", "daily_digest"}, {"label", "Digest"}}, false, "Digest", {}},
      {{{"tier", "done"}, {"kind", "orders"}, {"label", "Digest"}}, false, {}, "DONE · DIGEST"},
      {{{"tier", "doing"}, {"kind", "orders"}, {"label", "Digest"}}, false, {}, {}},
      {{{"tier", "done"}}, false, {}, {}},
      {{{"body", "one\ntwo"}}, true, {}, {}},
      {{{"rows", {{{"title", "r"}}}}}, true, {}, {}},
      {{{"kind", "wa_summary"}, {"label", " Chats "}}, false, "Chats", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra.dump());
    ForYouCard read = card(c.extra);
    EXPECT_EQ(read.isList(), c.isList);
    EXPECT_EQ(read.chipLabel(), c.chip);
    EXPECT_EQ(read.doneLabel(), c.done);
  }
  ForYouCard toggles = card({{"actions",
                              {{{"id", "a"}, {"label", "A"}},
                               {{"id", "t1"}, {"label", "T1"}, {"style", "toggle"}},
                               {{"id", "t2"}, {"label", "T2"}, {"style", "toggle"}}}}});
  ASSERT_TRUE(toggles.toggle());
  // With two toggles on the card, the first in sending order is the one returned.
  EXPECT_EQ(toggles.toggle()->id, QStringLiteral("t1"));
  ForYouCard fewer = toggles.copyWith({toggles.actions[0]});
  EXPECT_EQ(fewer.actions.size(), 1);
  // Putting the old actions back makes the cards equal again, which shows that copyWith carried
  // over everything else that equality compares.
  fewer.actions = toggles.actions;
  EXPECT_EQ(fewer, toggles);
}

TEST(ForYouCardRecord, FullVersionInheritsOneLevel) {
  ForYouCard read = card({{"body", "short"},
                          {"kind", "orders"},
                          {"full", {{"title", "Whole trip"}, {"full", {{"title", "Deeper"}}}}}});
  ASSERT_TRUE(read.full);
  EXPECT_EQ(read.full->title, QStringLiteral("Whole trip"));
  // The fuller version sends only a title here, so its body and kind come from the card around it.
  EXPECT_EQ(read.full->body, QStringLiteral("short"));
  EXPECT_EQ(read.full->kind, QStringLiteral("orders"));
  // The inner card's own "full" is ignored, so the nesting stops after one level.
  EXPECT_FALSE(read.full->full);
  // Inheritance does not cover a blank title: the fuller version is dropped and the outer card
  // still reads.
  EXPECT_FALSE(card({{"full", {{"title", " "}}}}).full);
  EXPECT_FALSE(card({{"full", "longer"}}).full);
  // Equality looks inside the fuller version: these cards differ only in its title.
  EXPECT_NE(read, card({{"body", "short"}, {"kind", "orders"}, {"full", {{"title", "Other"}}}}));
}

TEST(ForYouLayoutRecord, ReadsEachHint) {
  // Anything but an object gives the default layout.
  EXPECT_EQ(ForYouLayout::parse(Json("compact")), ForYouLayout{});
  struct Case {
    Json json;
    // Each row tests only the hints it sends, by a predicate; a failed predicate prints nothing
    // useful, so what names the rule.
    std::function<bool(const ForYouLayout&)> holds;
    const char* what;
  };
  using S = ForYouSection;
  // Limits differ by hint: maxRows must be a positive JSON integer, so 0 and 2.0 leave it unset,
  // while rowLines brings 9 down to 3 but treats 0 as unset. A sections list without a known name
  // is also unset, not empty. "example_box" reads as connect and "list" as card.
  const std::vector<Case> cases{
      {{{"sections", {"body", "word", "body", "about"}}},
       [](const ForYouLayout& l) { return l.sections == QList<S>{S::body, S::about}; },
       "duplicates and unknown sections dropped"},
      {{{"sections", {"word", 3}}}, [](const ForYouLayout& l) { return !l.sections; }, "no section named: none"},
      {{{"maxRows", 0}}, [](const ForYouLayout& l) { return !l.maxRows; }, "maxRows 0"},
      {{{"maxRows", 2.0}}, [](const ForYouLayout& l) { return !l.maxRows; }, "maxRows 2.0"},
      {{{"maxRows", 3}}, [](const ForYouLayout& l) { return l.maxRows == 3; }, "maxRows 3"},
      {{{"rowLines", 9}}, [](const ForYouLayout& l) { return l.rowLines == 3; }, "rowLines clamped"},
      {{{"rowLines", 0}}, [](const ForYouLayout& l) { return !l.rowLines; }, "rowLines 0"},
      {{{"title", "small"}, {"body", "Large"}, {"caption", "large"}},
       [](const ForYouLayout& l) {
         return l.title == ForYouSize::small && l.body == ForYouSize::medium && l.caption == ForYouSize::large;
       },
       "sizes by exact name"},
      {{{"density", "compact"}, {"button", "full"}, {"inlinePoints", true}},
       [](const ForYouLayout& l) { return l.compact && l.fullButton && l.inlinePoints; },
       "flags"},
      {{{"inlinePoints", "true"}, {"density", " compact"}},
       [](const ForYouLayout& l) { return !l.inlinePoints && !l.compact; },
       "flags only by exact value"},
      {{{"style", "example_box"}}, [](const ForYouLayout& l) { return l.style == ForYouStyle::connect; }, "style"},
      {{{"style", "list"}}, [](const ForYouLayout& l) { return l.style == ForYouStyle::card; }, "list style"},
      {{{"style", "Call"}}, [](const ForYouLayout& l) { return !l.style; }, "style case"},
      {{{"chip", " New "}, {"status", "  "}, {"tap", 3}},
       [](const ForYouLayout& l) { return l.chip == QStringLiteral("New") && !l.status && !l.tap; },
       "texts only as non-blank strings"},
  };
  for (const Case& c : cases) EXPECT_TRUE(c.holds(ForYouLayout::parse(c.json))) << c.what;
}

TEST(ForYouIconRecord, NameEmojiOrImage) {
  using F = ForYouIcon::Form;
  struct Case {
    Json json;
    std::optional<ForYouIcon> icon;
  };
  // A plain string is a name if it looks like one, else short text of up to eight code points. An
  // object tries its url, then emoji or name: a url must name one file directly under
  // /v1/pill-art/, so "../x.png" falls through to the emoji and "a/b.png" to the name. The length
  // limit does not apply to an object's emoji.
  const std::vector<Case> cases{
      {" calendar_today ", ForYouIcon{F::name, "calendar_today", false}},
      {"🧳✈️", ForYouIcon{F::emoji, "🧳✈️", false}},
      {"Calendar", ForYouIcon{F::emoji, "Calendar", false}},  // 8 code points, not a name
      {"Calendars", std::nullopt},                            // 9 code points
      {"  ", std::nullopt},
      {3, std::nullopt},
      {{{"url", " /v1/pill-art/cab.png "}, {"tint", true}}, ForYouIcon{F::url, "/v1/pill-art/cab.png", true}},
      {{{"url", "/v1/pill-art/../x.png"}, {"emoji", " 🚕 "}}, ForYouIcon{F::emoji, "🚕", false}},
      {{{"url", "/v1/pill-art/a/b.png"}, {"name", "taxi"}}, ForYouIcon{F::name, "taxi", false}},
      {{{"url", "/v1/other/a.png"}, {"name", "Taxi"}}, std::nullopt},
      {{{"emoji", "a very long emoji text"}}, ForYouIcon{F::emoji, "a very long emoji text", false}},
  };
  for (const Case& c : cases) EXPECT_EQ(ForYouIcon::parse(c.json), c.icon) << c.json.dump();
}

TEST(ForYouColorPairRecord, BothColoursMustRead) {
  struct Case {
    Json json;
    std::optional<ForYouColorPair> pair;
  };
  // Spaces around a colour are trimmed and the case of its digits is ignored; full opacity is put
  // in front, so " #12ab3C " gives 0xFF12AB3C. "#+12ab3" has the right length, so it shows that
  // each character must be a hex digit and that a sign is not accepted.
  const std::vector<Case> cases{
      {{{"light", " #12ab3C "}, {"dark", "#000000"}}, ForYouColorPair{0xFF12AB3Cu, 0xFF000000u}},
      {{{"light", "#12ab3c"}, {"dark", "#00000"}}, std::nullopt},
      {{{"light", "#12ab3c"}}, std::nullopt},
      {{{"light", "12ab3c"}, {"dark", "#000000"}}, std::nullopt},
      {{{"light", "#12ab3g"}, {"dark", "#000000"}}, std::nullopt},
      {{{"light", "#+12ab3"}, {"dark", "#000000"}}, std::nullopt},
      {"#000000", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ForYouColorPair::tryParse(c.json), c.pair) << c.json.dump();
}

}  // namespace
}  // namespace vemba
