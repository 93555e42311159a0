/*
 * Feeds byte chunks to SseFrameParser and compares the frames that come back. The table cases run
 * through parseAll, which gives a list of chunks to one fresh parser, so the split cases depend on
 * what the parser carries from one add to the next. The other tests cut a stream at each pair of
 * positions, feed malformed UTF-8 and grow a single line to a mebibyte.
 */
#include <gtest/gtest.h>

#include "core/network/sse_frame_parser.h"
#include "core/utils/format_error.h"

namespace vemba {
namespace {

struct ParserCase {
  // Becomes the suffix of the gtest case name, so it has to be unique in the table and made of
  // letters, digits and underscores.
  const char* name;
  // One element is one add call. In "data: a\r", "\n\r", "\n" the \n that opens the second chunk
  // completes the \r\n begun in the first.
  QList<QByteArray> chunks;
  QList<SseFrame> frames;
};

SseFrame frame(QByteArray data, std::optional<QString> id = std::nullopt) {
  return SseFrame{std::move(id), std::move(data)};
}

// Nothing tells the parser that the input is over, so a frame still missing its blank line does
// not appear in the result.
QList<SseFrame> parseAll(const QList<QByteArray>& chunks) {
  SseFrameParser parser;
  QList<SseFrame> out;
  for (const auto& c : chunks) out += parser.add(c);
  return out;
}

class SseFrameParserTable : public ::testing::TestWithParam<ParserCase> {};

TEST_P(SseFrameParserTable, GivesTheFrames) { EXPECT_EQ(parseAll(GetParam().chunks), GetParam().frames); }

// "é" is C3 A9, "€" E2 82 AC, "😀" F0 9F 98 80.
INSTANTIATE_TEST_SUITE_P(
    Cases, SseFrameParserTable,
    ::testing::Values(
        ParserCase{"one_chunk", {"data: {}\n\n"}, {frame("{}")}},
        ParserCase{"crlf_split_between_cr_and_lf", {"data: a\r", "\n\r", "\n"}, {frame("a")}},
        ParserCase{"crlf_separator_split", {"data: a\r\n\r", "\ndata: b\r\n\r\n"}, {frame("a"), frame("b")}},
        ParserCase{"lone_cr_line_ends", {"data: a\r\rdata: b\r", "\r"}, {frame("a"), frame("b")}},
        ParserCase{"split_inside_a_line", {"da", "ta: hel", "lo\n", "\n"}, {frame("hello")}},
        ParserCase{"two_byte_char_split", {"data: caf\xC3", "\xA9\n\n"}, {frame("caf\xC3\xA9")}},
        ParserCase{
            "four_byte_char_split_three_ways", {"data: \xF0", "\x9F\x98", "\x80!\n\n"}, {frame("\xF0\x9F\x98\x80!")}},
        ParserCase{"three_byte_char_byte_by_byte", {"data: \xE2", "\x82", "\xAC", "\n\n"}, {frame("\xE2\x82\xAC")}},
        ParserCase{"two_data_lines", {"data: a\ndata: b\n\n"}, {frame("a\nb")}},
        ParserCase{"no_blank_after_colon", {"data:a b\n\n"}, {frame("a b")}},
        ParserCase{"two_leading_blanks_keep_one", {"data:  x\n\n"}, {frame(" x")}},
        ParserCase{"comments_only", {": hi\n: there\n\n"}, {}},
        ParserCase{"comment_between_data", {"data: a\n: ping\ndata: b\n\n"}, {frame("a\nb")}},
        ParserCase{"id_without_data", {"id: 7\n\n"}, {}}, ParserCase{"event_without_data", {"event: ready\n\n"}, {}},
        ParserCase{"id_last_wins", {"id: 1\nid: 2\ndata: x\n\n"}, {frame("x", QStringLiteral("2"))}},
        ParserCase{"blank_data_gives_nothing", {"data:  \ndata:\n\n"}, {}},
        ParserCase{"field_without_colon", {"data\ndata: z\n\n"}, {frame("\nz")}},
        ParserCase{"other_fields_ignored", {"event: x\nretry: 5\ndata: y\n\n"}, {frame("y")}},
        ParserCase{"many_blank_lines", {"\n\n\ndata: q\n\n\n\n"}, {frame("q")}},
        ParserCase{"unfinished_frame_kept", {"data: a\n"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SseFrameParser, EverySplitOfAStreamGivesTheSameFrames) {
  const QByteArray stream =
      "id: 1\r\ndata: {\"a\":\"\xC3\xA9\xE2\x82\xAC\"}\r\n\r\n: c\rdata: x\rdata: y\r\r"
      "data: \xF0\x9F\x98\x80\n\n";
  const auto whole = parseAll({stream});
  // Guards the reference itself: without it, splits that agree with a wrong whole would pass.
  ASSERT_EQ(whole.size(), 3);
  // The cuts give [0, a), [a, b) and [b, end). Equal or outermost positions make some chunks
  // empty, so empty input is covered too.
  for (int a = 0; a <= stream.size(); ++a)
    for (int b = a; b <= stream.size(); ++b)
      ASSERT_EQ(parseAll({stream.first(a), stream.mid(a, b - a), stream.sliced(b)}), whole) << a << " " << b;
}

TEST(SseFrameParser, MalformedUtf8Throws) {
  // FF never occurs in UTF-8, "(" cannot continue C3, ED A0 80 encodes a surrogate, and C0 AF is
  // an overlong form.
  for (const QByteArray& bad : {QByteArray("data: \xFF\n\n"), QByteArray("data: \xC3(\n\n"),
                                QByteArray("data: \xED\xA0\x80\n\n"), QByteArray("data: \xC0\xAF\n\n")}) {
    SseFrameParser parser;
    EXPECT_THROW(parser.add(bad), FormatError) << bad.toHex().constData();
  }
  // A split sequence whose continuation never comes.
  SseFrameParser parser;
  EXPECT_TRUE(parser.add("data: \xE2\x82").isEmpty());
  EXPECT_THROW(parser.add("x\n\n"), FormatError);
}

TEST(SseFrameParser, KeepsOnlyTheUnfinishedLine) {
  SseFrameParser parser;
  QByteArray big(1 << 20, 'x');
  EXPECT_TRUE(parser.add("data: ").isEmpty());
  // 1 << 20 is 256 pieces of 4096 bytes. The size must stay a multiple of 4096, because sliced
  // needs the full piece to be there.
  for (int i = 0; i < big.size(); i += 4096) EXPECT_TRUE(parser.add(QByteArrayView(big).sliced(i, 4096)).isEmpty());
  const auto frames = parser.add("\n\n");
  ASSERT_EQ(frames.size(), 1);
  EXPECT_EQ(frames[0].data, big);
}

TEST(SseFrame, DisplayForm) {
  EXPECT_EQ(toString(frame("{}", QStringLiteral("3"))), QStringLiteral("SseFrame(id: 3, data: {})"));
}

}  // namespace
}  // namespace vemba
