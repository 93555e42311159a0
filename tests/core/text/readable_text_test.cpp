/*
 * Checks how text meant for people is cleaned of ids, tool names and raw JSON, and how the JSON
 * underneath is decoded. Tables of input and expected output drive the parameterised suites, while
 * single tests cover titles, error objects, broken blocks and deep nesting. The tests work at two
 * levels: readableText, readableLine and readableTitle show what a person would see, and the
 * readable:: functions expose segmenting, strict decoding and repair directly. A recurring rule is
 * that text with nothing to clean comes back exactly as given, white space included.
 */
#include "core/text/readable_text.h"

#include <gtest/gtest.h>

#include "core/text/readable_internal.h"

namespace vemba {

namespace {

// Holds plain char pointers so that the tables stay short; the test body decodes them as UTF-8,
// which lets a case contain characters such as the middle dot.
struct LineCase {
  const char* input;
  const char* expected;  // nullptr: unchanged
};

// An empty fixture that lets the Examples and PatternEdges tables share one test body.
class ReadableTextLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(ReadableTextLines, CleansOneLine) {
  const QString input = QString::fromUtf8(GetParam().input);
  // A null expectation falls back to the input, so such a case demands an identical string, not
  // merely one where the id survived.
  const QString expected = GetParam().expected ? QString::fromUtf8(GetParam().expected) : input;
  EXPECT_EQ(readableText(input), expected);
}

// Context decides whether an id goes. The hex run after "Created the event" is dropped, yet a
// similar one after "Order ID:" stays because the label makes it a reference. "Thread id:
// msg_0123456789ab, done" loses label, id and comma together and leaves "done". The two dot cases
// show that separators are merged only once something was removed: "· · ·" stays in an otherwise
// untouched line, while "· ·" after a dropped id becomes a single dot.
INSTANTIATE_TEST_SUITE_P(Examples, ReadableTextLines,
                         ::testing::Values(LineCase{"Created the event 1a2b3c4d5e6f7a8b9c0d", "Created the event"},
                                           LineCase{"Order ID: 8f3e2a9b7c6d5e4f1a2b", nullptr},
                                           LineCase{"Your code is 12345678901234567890", nullptr},
                                           LineCase{"Done (using GMAIL_SEND_EMAIL)", "Done"},
                                           LineCase{"Ran GOOGLECALENDAR_CREATE_EVENT tool for you", "for you"},
                                           LineCase{"Sent msg_01ABCdef2345 to Ann", "Sent to Ann"},
                                           LineCase{"Thread id: msg_0123456789ab, done", "done"},
                                           LineCase{"Sent msg_012345678 to Ann", nullptr},
                                           // Ids inside links, paths, addresses and file names stay.
                                           LineCase{"See https://x.test/a/1a2b3c4d5e6f7a8b9c0d", nullptr},
                                           LineCase{"See https://x.test/?id=1a2b3c4d5e6f7a8b9c0d&x=1", nullptr},
                                           LineCase{"Mail msg_01ABCdef2345@example.com", nullptr},
                                           LineCase{"Open c_0123456789ab.pdf", nullptr},
                                           LineCase{"Event 123e4567-e89b-12d3-a456-426614174000 saved", "Event saved"},
                                           LineCase{"Upper hex 1A2B3C4D5E6F7A8B9C0D stays", nullptr},
                                           LineCase{"Booking: 123e4567-e89b-12d3-a456-426614174000", nullptr},
                                           LineCase{"Sent it (via `SLACK_SEND_MESSAGE`)", "Sent it"},
                                           LineCase{"Called FOO_BAR_BAZ for the list", "Called for the list"},
                                           LineCase{"Quota exceeded · · · try later", nullptr},
                                           LineCase{"Done c_0123456789ab · · try later", "Done · try later"}));

// Each pattern runs only on a line that holds what it needs; these sit on either side of that need.
INSTANTIATE_TEST_SUITE_P(PatternEdges, ReadableTextLines,
                         ::testing::Values(LineCase{"c_012345678a sent", "sent"},   // ten after the underscore
                                           LineCase{"c_01234567a sent", nullptr},   // nine
                                           LineCase{"c_0123456789 sent", nullptr},  // no letter
                                           LineCase{"hash 0123456789abcdef end", "hash end"},  // sixteen
                                           LineCase{"hash 0123456789abcde end", nullptr},      // fifteen
                                           LineCase{"HASH 0123456789ABCDEF end", nullptr},     // capitals
                                           LineCase{"ID 123E4567-E89B-12D3-A456-426614174000 ok", "ID ok"},
                                           LineCase{"Ran X_Y_Z now", "now"}, LineCase{"Ran X_Y now", nullptr},
                                           LineCase{"Ran Gmail_SEND_EMAIL now", nullptr},
                                           LineCase{"Done (via slack_send)", nullptr}));

// Unlike LineCase, a null expectation has no meaning here: an unchanged text such as "\n" must be
// spelled out again.
struct TextCase {
  const char* input;
  const char* expected;
};

class ReadableTextBlocks : public ::testing::TestWithParam<TextCase> {};

TEST_P(ReadableTextBlocks, FindsBlocksAtEveryLinePosition) {
  EXPECT_EQ(readableText(QString::fromUtf8(GetParam().input)), QString::fromUtf8(GetParam().expected));
}

// A blank line survives only if nothing else changed: "\n" alone comes back as it is, but the
// blank lines around {"a": 1} go once the block has become "A: 1". A line holding just an id is
// dropped whole, so "x\n\n\n\ny\nc_012345678a" ends as "x\ny". In the cut-off case the array
// opened for "b" has no items, so it yields neither a row nor an ellipsis.
INSTANTIATE_TEST_SUITE_P(Cases, ReadableTextBlocks,
                         ::testing::Values(TextCase{"Intro\n{\"a\": 1}", "Intro\nA: 1"},  // last line, no newline
                                           TextCase{"{\"a\": 1}\n", "A: 1"},              // first line, newline after
                                           TextCase{"\n\n{\"a\": 1}\n\ntext", "A: 1\ntext"},
                                           TextCase{"Intro\n[\"a\", \"b\"]\nafter", "Intro\na, b\nafter"},
                                           TextCase{"Intro\n{\"a\": 1,\n\"b\": [\n", "Intro\nA: 1"},  // cut off
                                           TextCase{"\n", "\n"}, TextCase{"x\n\n\n\ny\nc_012345678a", "x\ny"},
                                           TextCase{"\"a\":\"b\"\n\"c\": 2\n", "A: b\nC: 2"}));

TEST(ReadableText, InlineJsonAfterManyOpenersIsStillFound) {
  // Enough unclosed openers that finding each one's closer by scanning would cost more than the line.
  const QString openers = QStringLiteral("[\"x\" ").repeated(300);
  // The 300 openers have no closer of their own; the one "]" belongs to the last array. They must
  // stay as written while that array still becomes "a, b", so giving up on the line after too many
  // failed openers would break this.
  EXPECT_EQ(readableLine(openers + QStringLiteral("[\"a\", \"b\"] done")), openers + QStringLiteral("a, b done"));
  // The same shape with a single opener, so the result is shown not to depend on how many openers
  // come first.
  EXPECT_EQ(readableLine(QStringLiteral("[\"x\" [\"a\", \"b\"] done")), QStringLiteral("[\"x\" a, b done"));
}

TEST(ReadableText, UnchangedInputIsReturnedAsGiven) {
  // Leading spaces, a run of blank lines, a no-break space and a final newline are all things a
  // clean-up might tidy, so returning them intact shows that no tidying happens without a real
  // change.
  const QString text = QStringLiteral("  Hello there\n\n\n  second line \u00a0\n");
  EXPECT_EQ(readableText(text), text);
  EXPECT_EQ(readableText(QString()), QString());
  // An absent text reads as an empty one. QString's comparison treats null and empty strings as
  // equal, so this does not tell which of the two is returned.
  EXPECT_EQ(readableText(std::nullopt), QString());
}

// Removing one id is enough to tidy the whole text: the blank lines far from it go too, and so
// does the line holding only "},".
TEST(ReadableText, OnceChangedBlankAndPunctuationLinesGo) {
  EXPECT_EQ(readableText(QStringLiteral("First\n\n\nSent msg_01ABCdef2345 ok\n},\n\nLast")),
            QStringLiteral("First\nSent ok\nLast"));
}

TEST(ReadableText, InlineJsonBecomesRows) {
  // The row label comes from the key but need not repeat it, as "start" is shown under "When". The
  // time moves from 11:30 UTC to 12:30, so the expectation depends on a display zone one hour
  // ahead of UTC on that date.
  EXPECT_EQ(
      readableText(QStringLiteral("Saved {\"title\": \"Lunch\", \"start\": \"2025-03-04T11:30:00Z\"} to calendar")),
      QStringLiteral("Saved Title: Lunch \u00b7 When: Tue 4 Mar, 12:30 to calendar"));
  // A markdown link label that looks like JSON is left alone.
  const QString link = QStringLiteral("See [{\"a\":1}](https://x.test)");
  EXPECT_EQ(readableText(link), link);
}

TEST(ReadableText, CutOffJsonEndsWithAnEllipsis) {
  // The value was still open when the text stopped, so the ellipsis goes on that value and the
  // finished title before it carries none.
  EXPECT_EQ(readableText(QStringLiteral("Here it is:\n{\"title\": \"Lunch with Sam\", \"location\": \"Cafe")),
            QStringLiteral("Here it is:\nTitle: Lunch with Sam \u00b7 Where: Cafe\u2026"));
}

TEST(ReadableText, ErrorObjects) {
  EXPECT_EQ(readableText(QStringLiteral("{\"error\": \"Quota exceeded\"}")), QStringLiteral("Quota exceeded"));
  // The nested message is what a person needs, so it replaces the whole object and the numeric
  // code is not shown.
  EXPECT_EQ(readableText(QStringLiteral("{\"error\": {\"code\": 404, \"message\": \"Thread not found\"}}")),
            QStringLiteral("Thread not found"));
  EXPECT_EQ(readableText(QStringLiteral("{\"message\": \"Saved\"}")), QStringLiteral("Saved"));
  // A message on its own is shown without a label, but next to other fields it becomes a labelled
  // row. Rows follow a fixed order rather than the input's: "message" comes first in the object
  // and last in the result.
  EXPECT_EQ(readableText(QStringLiteral("{\"message\": \"Hi\", \"to\": \"ann@x.test\", \"subject\": \"S\", "
                                        "\"status\": \"sent\"}")),
            QStringLiteral("To: ann@x.test \u00b7 Subject: S \u00b7 Status: sent \u00b7 Message: Hi"));
}

TEST(ReadableText, BlockWhoseClosingLineGoesOnIsProse) {
  // The closer is followed by text, so this is no block; the first line is read as prose.
  const QString text = QStringLiteral("{\"a\": 1} and more");
  // The object is still turned into a row, by the reading of JSON inside a line, so the output
  // alone would not show which path was taken. The segments below settle that.
  EXPECT_EQ(readableText(text), QStringLiteral("A: 1 and more"));
  const auto segments = readable::segments(text);
  // Asserts rather than expects, because segments[0] is read next and would be out of range on an
  // empty list.
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<readable::Prose>(segments[0]));
}

TEST(ReadableText, BrokenBlockIsReadLineByLine) {
  // The stray "oops" after a closed string makes the object undecodable as a whole. Read by lines,
  // that value loses its opening quote and trailing comma but keeps the inner quote, giving Hi"
  // oops. The items of "tags" are gathered from their own lines into "a, b", and the thread_id
  // line gives no row.
  const QString text = QStringLiteral(
      "{\n  \"to\": \"ann@x.test\",\n  \"subject\": \"Hi\" oops,\n  \"tags\": [\n    \"a\",\n    \"b\"\n  ],\n"
      "  \"thread_id\": \"t1\"\n}");
  EXPECT_EQ(readableText(text), QStringLiteral("To: ann@x.test \u00b7 Subject: Hi\" oops \u00b7 Tags: a, b"));
}

TEST(ReadableText, TextHoldingPlaceholderCharactersIsNotMixedUp) {
  // The escape takes exactly four hex digits, so this is U+E000, the digit 0, then U+E001. The id
  // at the end is needed: without something to remove, the text would come back untouched and the
  // test would prove nothing about these characters.
  const QString text = QStringLiteral("Keep \ue0000\ue001 and order 12 then c_0123456789ab");
  EXPECT_EQ(readableText(text), QStringLiteral("Keep \ue0000\ue001 and order 12 then"));
}

TEST(ReadableTitle, JoinsLinesAndMovesTheToolName) {
  EXPECT_EQ(readableTitle(QStringLiteral("Sent\n\nmsg_01ABCdef2345 Ann")), QStringLiteral("Sent \u00b7 Ann"));
  // Only the closing "(via ...)" is moved behind the dot; the earlier parenthesis is part of the
  // title and stays in place.
  EXPECT_EQ(readableTitle(QStringLiteral("Sent the invite (to Ann) (via Gmail)")),
            QStringLiteral("Sent the invite (to Ann) \u00b7 Gmail"));
  // A single line with nothing to clean keeps its outer spaces, whereas a line break alone is
  // enough to change a title, as the next case shows.
  EXPECT_EQ(readableTitle(QStringLiteral(" plain ")), QStringLiteral(" plain "));
  EXPECT_EQ(readableTitle(QStringLiteral("line one\nline two")), QStringLiteral("line one \u00b7 line two"));
  EXPECT_EQ(readableTitle(std::nullopt), QString());
}

// The flag spares bare hex runs only. An id with a prefix such as c_ is removed even when the flag
// is set, and without the flag a line that is nothing but hex becomes empty.
TEST(ReadableText, ReferenceFlagKeepsHexReferences) {
  EXPECT_EQ(readableLine(QStringLiteral("1a2b3c4d5e6f7a8b9c0d"), true), QStringLiteral("1a2b3c4d5e6f7a8b9c0d"));
  EXPECT_EQ(readableLine(QStringLiteral("1a2b3c4d5e6f7a8b9c0d")), QString());
  EXPECT_EQ(readableLine(QStringLiteral("x c_0123456789ab"), true), QStringLiteral("x"));
}

TEST(ReadableText, UnicodeSpacesCountAsWhiteSpace) {
  // U+3000 and U+FEFF are trimmed like ECMAScript does; U+0085 is not white space there.
  EXPECT_EQ(readableText(QStringLiteral("\u3000Sent msg_01ABCdef2345\ufeff")), QStringLiteral("Sent"));
  // Because U+0085 counts as content, the space before it is not at the end of the line and has to
  // survive.
  EXPECT_EQ(readableText(QStringLiteral("Sent msg_01ABCdef2345 \u0085")), QStringLiteral("Sent \u0085"));
}

// The expectation is compared with dump(), which writes no optional spaces, so the spacing of the
// input plays no part in the result.
struct RepairCase {
  const char* input;
  const char* expected;  // compact JSON, nullptr: nothing
};

class DecodeLenient : public ::testing::TestWithParam<RepairCase> {};

TEST_P(DecodeLenient, Repairs) {
  const auto value = readable::decodeLenient(QString::fromUtf8(GetParam().input));
  if (!GetParam().expected) {
    // The streamed message is evaluated only when the expectation fails, which is when the value
    // exists, so reading through it here is valid.
    EXPECT_FALSE(value.has_value()) << value->dump();
  } else {
    // Must stop the test on failure, since the next line reads through the optional.
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->dump(), GetParam().expected);
  }
}

// What is kept depends on where the cut falls. An open string value is closed with an ellipsis
// after its trailing spaces or dangling backslash are dropped, a half-written key is discarded
// back to the comma, and a key with its colon gets null. The first try counts towards the four:
// "[1, 2, 3, x y, z w, v u" succeeds after three cuts, while the list with four bad items would
// need a fourth and gives nothing.
INSTANTIATE_TEST_SUITE_P(Cases, DecodeLenient,
                         ::testing::Values(RepairCase{"{\"a\": 1}", "{\"a\":1}"},
                                           RepairCase{"{\"title\": \"Lunch\", \"where\": \"Cafe  ",
                                                      "{\"title\":\"Lunch\",\"where\":\"Cafe…\"}"},
                                           RepairCase{"{\"a\": \"x\\", "{\"a\":\"x…\"}"},
                                           RepairCase{"{\"a\": 1, \"b", "{\"a\":1}"},
                                           RepairCase{"{\"a\": 1, \"b\":", "{\"a\":1,\"b\":null}"},
                                           RepairCase{"[1, 2,", "[1,2]"},
                                           RepairCase{"{\"a\": [1, {\"b\": 2}", "{\"a\":[1,{\"b\":2}]}"},
                                           RepairCase{"{\"a\": 1} x", nullptr},  // complete but invalid
                                           RepairCase{"{\"a\": 1]", nullptr},    // wrong closer
                                           RepairCase{"{\"a\": tru", nullptr},
                                           // Cuts go back one comma at a time, at most four tries.
                                           RepairCase{"[1, 2, 3, 4, x", "[1,2,3,4]"},
                                           RepairCase{"[1, 2, 3, 4, 5, x y, z w, v u, t s", nullptr},
                                           RepairCase{"[1, 2, 3, x y, z w, v u", "[1,2,3]"}));

TEST(TryDecode, IsStrict) {
  for (const char* bad :
       {"{'a': 1}", "[1,]", "{\"a\":1,}", "01", "NaN", "\"\\x\"", "[1] [2]", "\"\\ud800\"", "{\"a\" 1}", "\"a\tb\""}) {
    EXPECT_FALSE(readable::tryDecode(QString::fromUtf8(bad)).has_value()) << bad;
  }
  // The parser itself skips a leading UTF-8 byte order mark, so refusing one is a rule that
  // tryDecode adds.
  EXPECT_FALSE(readable::tryDecode(QStringLiteral("\ufeff[1]")).has_value());
  // The number is 2^53 + 1, the first whole number a double cannot hold; passing through a double
  // would turn it into 9007199254740992. The keys are deliberately out of alphabetical order, so a
  // sorted object would begin with "a" instead of "n".
  const auto big = readable::tryDecode(QStringLiteral("{\"n\": 9007199254740993, \"b\": 2, \"a\": 1}"));
  ASSERT_TRUE(big.has_value());
  EXPECT_EQ(readable::valueText((*big)["n"]), QStringLiteral("9007199254740993"));
  EXPECT_EQ(big->begin().key(), "n");  // input order kept
}

TEST(TryDecode, DeepDocumentsAreCheckedWholeAndReadAsBefore) {
  // Openers and closers are counted separately so that the same helper can build unbalanced
  // documents.
  const auto nest = [](int depth, const QString& inside, int closers) {
    return QStringLiteral("[").repeated(depth) + inside + QStringLiteral("]").repeated(closers);
  };
  // Past the levels kept, arrays are still checked to their end.
  EXPECT_TRUE(readable::tryDecode(nest(5000, QStringLiteral("1"), 5000)).has_value());
  // One closer too few, a trailing comma at the innermost level, and text after the last closer:
  // each fault can be seen only by reading past the outer levels, so a check that stopped early
  // would accept them.
  for (const QString& bad : {nest(5000, QStringLiteral("1"), 4999), nest(5000, QStringLiteral("1,"), 5000),
                             nest(5000, QStringLiteral("1"), 5000) + QStringLiteral(" x")})
    EXPECT_FALSE(readable::tryDecode(bad).has_value());
  // A shallow array must come back complete, equal to what the parser builds, so the handling of
  // deep nesting must not touch ordinary documents.
  const auto array = readable::tryDecode(nest(3, QStringLiteral("\"a\", 2"), 3));
  ASSERT_TRUE(array.has_value());
  EXPECT_EQ(*array, Json::parse("[[[\"a\", 2]]]"));
  // An object that deep is kept: an error inside errors is read to its message.
  const QString errors = QStringLiteral("{\"error\": ").repeated(300) + QStringLiteral("{\"message\": \"Quota used up\"}") +
                         QStringLiteral("}").repeated(300);
  EXPECT_EQ(readableText(errors), QStringLiteral("Quota used up"));
  // Compares two depths with each other instead of with a fixed string: the object at the centre
  // has to read the same under 300 arrays as under 70.
  EXPECT_EQ(readableText(nest(300, QStringLiteral("{\"error\": \"Quota used up\"}"), 300)),
            readableText(nest(70, QStringLiteral("{\"error\": \"Quota used up\"}"), 70)));
}

// tryDecode turns most non-JSON away before the parser; it must agree with the parser either way.
TEST(TryDecode, AgreesWithTheParser) {
  // Many entries sit next to a near twin that differs by one character, such as "true" and "tru"
  // or "[[[]]]" and "[[[]]", because a quick check made before parsing is most likely to go wrong
  // at such edges.
  for (const char* text : {"",
                           " ",
                           "1",
                           "-0.5e+3",
                           "-",
                           "1-2",
                           "1.2.3",
                           "true",
                           "tru",
                           "truex",
                           "nullx",
                           " false ",
                           "\"a\"",
                           "\"a",
                           "\"a\\\"\"",
                           "\"\\\"",
                           "[]",
                           "[ ]",
                           "{}",
                           "{ }",
                           "[1,2]",
                           "[1 2]",
                           "[,1]",
                           "[1,]",
                           "[[[]]]",
                           "[[[]]",
                           "{\"a\":1}",
                           "{\"a\" : [1, {\"b\": null}]}",
                           "{\"a\"}",
                           "{\"a\":}",
                           "{1:2}",
                           "{\"a\":1,}",
                           "{,}",
                           "[\"a\" x]",
                           "[\"a\"]]",
                           "{\"a\":1}}",
                           "[1]\n",
                           "\t[1]\r\n",
                           "[1] x",
                           "{\"a\": \"b\\u00e9\"}",
                           "[\"\\ud83d\\ude00\"]",
                           "[1e400]",
                           "[01]",
                           "[.5]",
                           "[\"a\nb\"]",
                           "{\"a\":1 \"b\":2}",
                           "[}",
                           "{]"}) {
    // Passing false turns exceptions off, so bad input gives a discarded value. The expectation is
    // computed from the parser, not written by hand, so the test asks for agreement whatever the
    // parser decides.
    const bool parses = !vemba::Json::parse(std::string(text), nullptr, false).is_discarded();
    EXPECT_EQ(readable::tryDecode(QString::fromUtf8(text)).has_value(), parses) << text;
  }
  // The parser stops at a NUL character outside a string.
  const std::string stopped("[1]\0 x", 6);
  // The length is given explicitly on both sides, since a plain C string would end at the NUL and
  // the " x" behind it would never be seen.
  EXPECT_EQ(readable::tryDecode(QString::fromUtf8(stopped.data(), 6)).has_value(),
            !vemba::Json::parse(stopped, nullptr, false).is_discarded());
}

}  // namespace

}  // namespace vemba
