/*
 * Checks that two ways of reading a deck, ForYouDeck::fromJsonText from text and
 * ForYouDeck::fromJson from a decoded Json, give equal results. A seeded writer builds JSON text
 * by recursion: an object draws its members, each member is drawn by its shape, and a depth count
 * passed down the calls brings the nesting to an end. The first test feeds each text to both
 * readers and compares the decks whole. The second takes a text that fromJsonText turns down and
 * follows it through the decoded path and through the cache.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/network/json_dom.h"
#include "features/foryou/data/foryou_cache.h"
#include "features/foryou/domain/foryou_deck.h"
#include "support/foryou_deck_sample.h"
#include "support/in_memory_preference_store.h"
#include "support/run_task.h"

namespace vemba {
namespace {

// Deck replies written as text from the members the readers look at, each value most often of its
// own shape and otherwise anything at all; now and then a key comes twice or a member is unknown.
class DeckWriter {
public:
  // The standard fixes the output of mt19937 for a given seed, so one seed gives the same run of
  // decks on every platform, and a failing round can be reproduced.
  explicit DeckWriter(unsigned seed) : rng_(seed) {}

  // The root is an object in every draw, though any of its three members may be left out, so a
  // deck with no members at all is among the texts. Depth starts at 0 here, and the limits in
  // value() and anything() count from it.
  std::string deck() {
    return object({{"cards", Shape::cards}, {"refreshing", Shape::flag}, {"pills", Shape::pills}}, 0);
  }

private:
  // Each enumerator selects one case in value(). Where a plural stands beside its singular, as
  // facts beside fact, the plural is a list whose items are drawn as the singular.
  enum class Shape {
    text, number, flag, time, word, icon, colour, texts, words, cards, card, facts, fact, actions, action, sources,
    source, rows, row, button, mail, track, stop, tracker, steps, step, refs, ref, progress, now, trackerLayout,
    nowLines, layout, pills, pill, pillAction, pillType, image
  };
  // The key is a bare pointer and is not copied, so it has to outlive the field; the string
  // literals used here do.
  struct Field {
    const char* key;
    Shape shape;
  };

  // Gives 0 to n - 1, so n must be above zero. Every choice goes through here and moves the shared
  // generator on, so adding or reordering a single call changes all the text written after it.
  int pick(int n) { return int(rng_() % unsigned(n)); }

  // Adds the quotes and escapes nothing: whatever is passed in must already be valid inside a JSON
  // string.
  std::string quoted(const std::string& text) { return "\"" + text + "\""; }

  std::string text() {
    // The pieces are JSON source, not final characters: "\\n" puts a backslash and an n into the
    // text, which a parser then turns into a newline. A piece with a bare quote or a lone
    // backslash would make the whole deck invalid.
    static const char* const pieces[] = {
        "Trip",  " ",          "\\n",      "\\t",           "{\\\"a\\\":1}", "[1, 2]",     "c_abc123def4567x",
        "GMAIL_SEND_EMAIL",   "deadbeefcafe1234", "\xC3\xA9", "\\u00e9", "\\ud83d\\ude00", "(via Gmail)", ")",
        "\xC2\xB7",           "\\\"",     ":",             ",",          "}",          "needs_ok",  "inbox",
        "mail",  "x",          "42",       "#a1b2c3",       "/v1/pill-art/a.png", "https://a.example/p",
        "_",     "12345678",   "\\\"key\\\": 1", "on"};
    std::string s;
    // Joins none to four pieces, so the empty string is drawn too, and pieces can run together
    // into mixed text.
    for (int i = pick(5); i > 0; --i) s += pieces[pick(int(std::size(pieces)))];
    return quoted(s);
  }

  std::string number() {
    // These reach the ends of the 64-bit ranges, signed and unsigned, but do not pass them. An
    // integer too big for 64 bits makes fromJsonText return nothing, as the second test shows, and
    // would fail the first test's check that each text is read.
    static const char* const numbers[] = {"0", "7", "-3", "2.9", "1e3", "3.0", "-0", "1048577", "18446744073709551615",
                                          "-9223372036854775808", "4294967296", "0.5"};
    return numbers[pick(int(std::size(numbers)))];
  }

  // The list must not be empty, since pick(0) would divide by zero.
  std::string word(const std::vector<const char*>& words) { return quoted(words[size_t(pick(int(words.size())))]); }

  std::string list(Shape item, int depth) {
    std::string s = "[";
    // Counts down so that the last item, at i == 1, gets no comma: three items come out as
    // "a,b,c", and a draw of 0 leaves "[]".
    for (int i = pick(4); i > 0; --i) s += value(item, depth + 1) + (i > 1 ? "," : "");
    return s + "]";
  }

  std::string object(const std::vector<Field>& fields, int depth) {
    std::string s = "{";
    bool first = true;
    // Both the listed members and the unknown one go through here, so the comma is right whichever
    // member happens to come first.
    auto member = [&](const char* key, const std::string& v) {
      s += (first ? "" : ",") + quoted(key) + ":" + v;
      first = false;
    };
    for (const Field& field : fields) {
      // Three in ten members are left out, and one in six of the rest gets a value of any kind, so
      // a member has its own shape in 7/10 * 5/6, or about 58 percent, of the draws.
      if (pick(10) < 3) continue;
      member(field.key, pick(6) == 0 ? anything(depth + 1) : value(field.shape, depth + 1));
      // Writes the same key a second time, often with another value. Both readings then have to
      // settle on the same one of the two for the decks to be equal.
      if (pick(20) == 0) member(field.key, pick(2) ? anything(depth + 1) : value(field.shape, depth + 1));
    }
    if (pick(10) == 0) member("unknown", anything(depth + 1));
    return s + "}";
  }

  std::string anything(int depth) {
    // Past depth 6 the draw stops at case 4, which leaves out the list and the object. This is
    // what ends the recursion, also for value(), which hands over to this method when it gets too
    // deep.
    switch (depth > 6 ? pick(5) : pick(7)) {
      case 0: return text();
      case 1: return number();
      case 2: return pick(2) ? "true" : "false";
      case 3: return "null";
      case 4: return word({"", " ", "5", " 7 ", "0x1f", "true", "inbox", "needs_ok", "compact", "full"});
      case 5: return list(Shape::text, depth);
      default: return object({{"id", Shape::text}, {"label", Shape::text}, {"url", Shape::text}}, depth);
    }
  }

  std::string value(Shape shape, int depth) {
    // In a card at depth 2, a step of the card's own tracker sits at depth 5 and keeps its shaped
    // members. A step under a row's track sits at depth 8, so its members, at depth 9, all come
    // from anything() as plain values.
    if (depth > 8) return anything(depth);
    switch (shape) {
      case Shape::text: return text();
      case Shape::number: return number();
      case Shape::flag: return pick(2) ? "true" : "false";
      // Mixes several ways of writing a date with a month 13 and a plain word, so both readers
      // must also agree on what is not a time.
      case Shape::time:
        return word({"2025-06-11T08:00:00Z", "2025-06-11", "20250611T0800", "2025-13-01", "2025-06-11T08:00:00+02:00",
                     "2025-06-11 08:00:00.5", "soon"});
      case Shape::word:
        return word({"needs_ok", "ask", " suggest ", "doing", "done", "inbox", "travel", "mail", "", "needs_you",
                     "handling", "primary", "toggle", "dismiss", "small", "medium", "large", "compact", "full",
                     "body", "actions", "points", "bar", "now", "steps", "line", "none", "good", "bad", "check",
                     "spinner", "chat", "card", "open", "screen", "link", "action", "ready", "pending", "call",
                     "list", "example_box", "reply_drafts", "meetings"});
      case Shape::icon:
        return pick(2) ? word({"mail", "flight", "Mail", "\xF0\x9F\x98\x80", " ", "a b"})
                       : object({{"url", Shape::text}, {"tint", Shape::flag}, {"emoji", Shape::text}, {"name", Shape::word}},
                                depth);
      // Built by hand instead of through object(), so "light" is present in each colour and "dark"
      // in three of four, and both are strings, though not all of them are well-formed colours.
      case Shape::colour: {
        const auto hex = [&] { return word({"#a1b2c3", " #FFFFFF ", "#12345", "#gg0000", "red", "#00000000"}); };
        std::string s = "{\"light\":" + hex();
        if (pick(4)) s += ",\"dark\":" + hex();
        return s + "}";
      }
      case Shape::texts: return list(Shape::text, depth);
      case Shape::words: return list(Shape::word, depth);
      case Shape::cards: return list(Shape::card, depth);
      case Shape::card: {
        std::vector<Field> fields = cardFields();
        // A card in the deck's list is at depth 2 and may hold a "full" card at depth 3, which may
        // hold one more at depth 4. There the nesting of cards stops.
        if (depth < 4) fields.push_back({"full", Shape::card});
        return object(fields, depth);
      }
      case Shape::facts: return list(Shape::fact, depth);
      case Shape::fact: return object({{"label", Shape::text}, {"value", Shape::text}}, depth);
      case Shape::actions: return list(Shape::action, depth);
      case Shape::action:
        return object({{"id", Shape::text}, {"label", Shape::text}, {"style", Shape::word}, {"url", Shape::text},
                       {"value", Shape::text}, {"snoozeHours", Shape::number}, {"about", Shape::text},
                       {"disabled", Shape::flag}, {"compose", Shape::text}, {"art", Shape::icon}},
                      depth);
      case Shape::sources: return list(Shape::source, depth);
      case Shape::source:
        return object({{"publisher", Shape::text}, {"url", Shape::text}, {"title", Shape::text}, {"date", Shape::text},
                       {"credibility", Shape::number}},
                      depth);
      case Shape::rows: return list(Shape::row, depth);
      case Shape::row:
        return object({{"icon", Shape::word}, {"title", Shape::text}, {"detail", Shape::text}, {"badge", Shape::text},
                       {"draft", Shape::flag}, {"button", Shape::button}, {"mail", Shape::mail}, {"track", Shape::track},
                       {"art", Shape::icon}},
                      depth);
      case Shape::button:
        return object({{"id", Shape::text}, {"label", Shape::text}, {"kind", Shape::word}, {"about", Shape::text},
                       {"tone", Shape::word}, {"art", Shape::icon}, {"color", Shape::colour}},
                      depth);
      case Shape::mail: return object({{"id", Shape::text}, {"mailbox", Shape::word}}, depth);
      case Shape::track:
        return object({{"tracker", Shape::tracker}, {"title", Shape::text}, {"stop", Shape::stop}, {"actions", Shape::actions}},
                      depth);
      case Shape::stop: return object({{"id", Shape::text}, {"label", Shape::text}, {"about", Shape::text}}, depth);
      case Shape::tracker:
        return object({{"steps", Shape::steps}, {"progress", Shape::progress}, {"now", Shape::now},
                       {"homeSteps", Shape::number}, {"layout", Shape::trackerLayout}},
                      depth);
      case Shape::steps: return list(Shape::step, depth);
      case Shape::step:
        return object({{"id", Shape::text}, {"title", Shape::text}, {"glyph", Shape::word}, {"tone", Shape::word},
                       {"when", Shape::text}, {"line", Shape::text}, {"tag", Shape::text}, {"refs", Shape::refs},
                       {"art", Shape::icon}, {"color", Shape::colour}},
                      depth);
      case Shape::refs: return list(Shape::ref, depth);
      case Shape::ref:
        return object({{"label", Shape::text}, {"action", Shape::action}, {"open", Shape::word}, {"mail", Shape::mail},
                       {"url", Shape::text}, {"actionId", Shape::text}},
                      depth);
      case Shape::progress:
        return object({{"total", Shape::number}, {"done", Shape::number}, {"label", Shape::text}}, depth);
      case Shape::now: return object({{"text", Shape::text}, {"tone", Shape::word}, {"color", Shape::colour}}, depth);
      case Shape::trackerLayout:
        return object({{"sections", Shape::words}, {"bar", Shape::word}, {"nowLines", Shape::nowLines},
                       {"stepLines", Shape::number}},
                      depth);
      case Shape::nowLines: return object({{"home", Shape::number}, {"full", Shape::number}}, depth);
      case Shape::layout:
        return object({{"title", Shape::word}, {"body", Shape::word}, {"caption", Shape::word}, {"density", Shape::word},
                       {"button", Shape::word}, {"sections", Shape::words}, {"maxRows", Shape::number},
                       {"inlinePoints", Shape::flag}, {"style", Shape::word}, {"icon", Shape::icon},
                       {"pointIcon", Shape::icon}, {"chip", Shape::text}, {"status", Shape::word},
                       {"rowLines", Shape::number}, {"tap", Shape::word}},
                      depth);
      case Shape::pills: return list(Shape::pill, depth);
      case Shape::pill:
        return object({{"id", Shape::text}, {"label", Shape::text}, {"action", Shape::pillAction}, {"kind", Shape::word},
                       {"icon", Shape::word}, {"app", Shape::text}, {"image", Shape::image}, {"expiresAt", Shape::time},
                       {"reason", Shape::text}},
                      depth);
      case Shape::pillAction:
        return object({{"type", Shape::pillType}, {"text", Shape::text}, {"cardId", Shape::text}, {"action", Shape::word},
                       {"screen", Shape::word}},
                      depth);
      case Shape::pillType: return word({"chat", "card", "open", " open ", "link"});
      case Shape::image: return object({{"url", Shape::text}, {"tint", Shape::flag}}, depth);
    }
    // Each enumerator returns from its own case, so this serves only to give the function a value
    // on every path. With no default in the switch, compilers can warn when a new shape has no
    // case.
    return "null";
  }

  // Returns a fresh vector on each call, so the card case can append "full" to its copy without
  // changing the next card.
  static std::vector<Field> cardFields() {
    return {{"id", Shape::text},          {"title", Shape::text},        {"category", Shape::word},
            {"tier", Shape::word},        {"tags", Shape::words},        {"status", Shape::word},
            {"subtitle", Shape::text},    {"homeRows", Shape::number},   {"body", Shape::text},
            {"facts", Shape::facts},      {"actionsLabel", Shape::text}, {"actions", Shape::actions},
            {"sources", Shape::sources},  {"createdAt", Shape::time},    {"expiresAt", Shape::time},
            {"startsAt", Shape::time},    {"endsAt", Shape::time},       {"kind", Shape::word},
            {"label", Shape::text},       {"rows", Shape::rows},         {"app", Shape::text},
            {"signature", Shape::text},   {"signatureImage", Shape::flag}, {"hidesWhenRead", Shape::flag},
            {"needs", Shape::texts},      {"badge", Shape::text},        {"chips", Shape::texts},
            {"account", Shape::text},     {"layout", Shape::layout},     {"tracker", Shape::tracker}};
  }

  std::mt19937 rng_;
};

// The deck read from simdjson's document and the deck read from the decoded Json are the same deck, field
// for field: the bench's full deck and a thousand written from the readers' members with odd values.
TEST(ForYouDeckReading, TheDocumentReadsAsTheDecodedJson) {
  const std::string sample = fullForYouDeck().dump();
  // The result is optional, and the assert has to come before it is dereferenced below.
  const std::optional<ForYouDeck> full = ForYouDeck::fromJsonText(sample);
  ASSERT_TRUE(full);
  EXPECT_EQ(full->cards.size(), 200);
  EXPECT_EQ(*full, ForYouDeck::fromJson(Json::parse(sample)));

  DeckWriter writer(20261216);
  // These totals guard against an empty success: two readers that both dropped everything would
  // still agree. A shaped list comes in about 7 of 12 decks with 1.5 cards on average, roughly 875
  // in a thousand rounds, which leaves room above the 200 asked for even when many are dropped.
  int cards = 0;
  int pills = 0;
  for (int round = 0; round < 1000; ++round) {
    const std::string text = writer.deck();
    // Without exceptions a bad text comes back as a discarded value, so a mistake in the writer
    // fails the next assert with the text printed, apart from any difference between the readers.
    const Json decoded = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    ASSERT_FALSE(decoded.is_discarded()) << text;
    const std::optional<ForYouDeck> read = ForYouDeck::fromJsonText(text);
    ASSERT_TRUE(read) << text;
    const ForYouDeck expected = ForYouDeck::fromJson(decoded);
    ASSERT_EQ(*read, expected) << text;
    cards += int(expected.cards.size());
    pills += expected.pills ? int(expected.pills->size()) : 0;
  }
  // The writer makes readable records, not only ones that read as nothing.
  EXPECT_GT(cards, 200);
  EXPECT_GT(pills, 20);
}

// Where simdjson refuses a text that Json::parse reads, the deck still reads, by the decoded Json: in
// a reply and in the kept copy.
TEST(ForYouDeckReading, WhatOnlyJsonParseReadsStillReads) {
  // The 30-digit integer does not fit in 64 bits, which simdjson reports as an error, while
  // Json::parse falls back to a floating-point number. The deck is then expected to hold 4 for
  // homeRows, not a wrapped or overflowed value.
  const std::string big = R"({"cards":[{"id":"c1","title":"Trip","homeRows":123456789012345678901234567890}]})";
  // The second text puts a UTF-8 byte order mark in front, which the decoded path has to get past
  // as well.
  for (const std::string& text : {big, "\xEF\xBB\xBF" + big}) {
    // Confirms the premise: if this reader took the text, the checks that follow would no longer
    // show that the decoded path is needed.
    EXPECT_FALSE(ForYouDeck::fromJsonText(text)) << text;
    const ForYouDeck deck = ForYouDeck::fromJson(decodeJson(text));
    ASSERT_EQ(deck.cards.size(), 1) << text;
    EXPECT_EQ(deck.cards.front().homeRows, 4) << text;
  }
  // Puts the record in the store as raw text under the key for u1, with the deck nested beside its
  // uid, so the oversized number reaches the cache exactly as written.
  auto store = std::make_shared<InMemoryPreferenceStore>(QMap<QString, PreferenceValue>{
      {ForYouCache::deckKey("u1"), QString::fromStdString(R"({"uid":"u1","deck":)" + big + "}")}});
  const std::optional<ForYouDeck> kept = ForYouCache(store).read(QStringLiteral("u1"));
  ASSERT_TRUE(kept);
  ASSERT_EQ(kept->cards.size(), 1);
  EXPECT_EQ(kept->cards.front().homeRows, 4);
  // The store holds an entry for u1 alone, so another user gets nothing, not the deck of u1.
  EXPECT_EQ(ForYouCache(store).read(QStringLiteral("u2")), std::nullopt);
}

}  // namespace
}  // namespace vemba
