/*
 * Pins how JSON becomes labelled rows and plain text for a reader. Whole documents go through
 * jsonDetail by way of rowsOf, single values through valueText, and lines that may not be valid
 * JSON through fragment and lenientDetail; the key tests cover the labels and the choice of keys
 * to hide, which the rows build on. Expected times are local, so the dated cases need the process
 * to run one hour ahead of UTC in early March, as Europe/Berlin does.
 */
#include <gtest/gtest.h>

#include "core/text/readable_internal.h"
#include "core/text/readable_text.h"

namespace vemba {

namespace {

using readable::valueText;

Json parse(const char* text) { return Json::parse(text); }

QList<ReadableRow> rowsOf(const char* json) { return readable::jsonDetail(parse(json)).rows; }

ReadableRow row(const char* label, const char* value) { return {QString::fromUtf8(label), QString::fromUtf8(value)}; }

TEST(HumanizeKey, Labels) {
  // Known phrases come first: a start time reads as When however it is spelled. Other keys are
  // split at underscores and capitals, so flightNumber gives "Flight number", and a key with no
  // words gives an empty label.
  const std::pair<const char*, const char*> cases[] = {{"to_recipients", "To"},
                                                       {"startDateTime", "When"},
                                                       {"start time", "When"},
                                                       {"Start-Time", "When"},
                                                       {"upi_id", "UPI ID"},
                                                       {"customer_upi_id", "Customer UPI ID"},
                                                       {"flightNumber", "Flight number"},
                                                       {"___", ""},
                                                       {"pnr_no", "PNR"},
                                                       {"ref_id", "Ref"},
                                                       {"orderStatus", "Order status"},
                                                       {"html_body", "Message"}};
  for (const auto& [key, label] : cases)
    EXPECT_EQ(humanizeKey(QString::fromUtf8(key)), QString::fromUtf8(label)) << key;
}

TEST(Keys, PlumbingAndReference) {
  for (const char* k : {"nextPageToken", "page_size", "includeSpamTrash", "threadId", "id", "ids", "user_ids",
                        "after_cursor", "etag", "auth_config_id"}) {
    EXPECT_TRUE(isPlumbingKey(QString::fromUtf8(k))) << k;
  }
  // ref_id, order_id and payment_id end in id like the hidden keys above, but a reader needs them,
  // so they must stay visible.
  for (const char* k : {"ref_id", "booking_number", "order_id", "payment_id", "subject"}) {
    EXPECT_FALSE(isPlumbingKey(QString::fromUtf8(k))) << k;
  }
  for (const char* k : {"orderId", "order_no", "shipping_tracking_number", "awb", "pnr"}) {
    EXPECT_TRUE(isReferenceKey(QString::fromUtf8(k))) << k;
  }
  // The word order alone does not make a reference; a number or id has to go with it.
  EXPECT_FALSE(isReferenceKey(QStringLiteral("order_status")));
}

TEST(ToolkitName, TableAndFallback) {
  // Blanks around the name and its case do not matter for the table. Names outside it have
  // underscores and hyphens turned into blanks and the first letter raised.
  EXPECT_EQ(toolkitName(QStringLiteral(" GoogleCalendar ")), QStringLiteral("Google Calendar"));
  EXPECT_EQ(toolkitName(QStringLiteral("twitter")), QStringLiteral("X"));
  EXPECT_EQ(toolkitName(QStringLiteral("notion")), QStringLiteral("Notion"));
  EXPECT_EQ(toolkitName(QStringLiteral("zoom__meetings-")), QStringLiteral("Zoom meetings"));
  EXPECT_EQ(toolkitName(QStringLiteral("_")), QString());
}

TEST(MapRows, RankOrderAndStableTies) {
  // Rows follow the rank of their keys, not the source: body comes first in the JSON and last as
  // Message. In the array, B stays ahead of the second object's Cc, as sorting does not cross
  // objects.
  EXPECT_EQ(rowsOf(R"({"body": "Hi", "status": "sent", "subject": "S", "folder": "inbox", "to": "a@x.test"})"),
            (QList<ReadableRow>{row("To", "a@x.test"), row("Subject", "S"), row("Status", "sent"),
                                row("Folder", "inbox"), row("Message", "Hi")}));
  // An array of objects: each object's rows, each sorted by itself.
  EXPECT_EQ(rowsOf(R"([{"b": 1, "to": "x"}, {"subject": "y", "cc": "z"}])"),
            (QList<ReadableRow>{row("To", "x"), row("B", "1"), row("Cc", "z"), row("Subject", "y")}));
}

TEST(MapRows, HiddenPlumbingKeptReferences) {
  // The same long code is kept under order_id but dropped from the note, where it is noise: "see
  // 1a2b..." leaves "see".
  EXPECT_EQ(rowsOf(R"({"threadId": "t_1", "nextPageToken": "x", "order_id": "1a2b3c4d5e6f7a8b9c0d",
                       "payment_id": "pay_0123456789ab", "note": "see 1a2b3c4d5e6f7a8b9c0d"})"),
            (QList<ReadableRow>{row("Order ID", "1a2b3c4d5e6f7a8b9c0d"), row("Payment ID", "pay_0123456789ab"),
                                row("Note", "see")}));
}

TEST(MapRows, NestedObjects) {
  // Inner rows join the outer list. The email takes its parent's label, Organizer, while self and
  // timeZone keep their own.
  EXPECT_EQ(rowsOf(R"({"start": {"dateTime": "2025-03-04T09:05:00Z", "timeZone": "Europe/Berlin"},
                       "organizer": {"email": "a@x.test", "self": true}})"),
            (QList<ReadableRow>{row("When", "Tue 4 Mar, 10:05"), row("Time zone", "Europe/Berlin"),
                                row("Organizer", "a@x.test"), row("Self", "Yes")}));
}

TEST(ValueText, Formats) {
  // Whole numbers lose ".0" below 1e15, and exponents start at 1e21 and below 0.000001. The
  // largest 64-bit number keeps all its digits, which a double could not hold. 09:05+05:30 is
  // 03:35 UTC, so 04:35 local time. February 30 is no date and stays as written, and JSON inside a
  // string is read as JSON.
  const std::pair<const char*, const char*> cases[] = {
      {"42.0", "42"},
      {"3", "3"},
      {"2.5", "2.5"},
      {"true", "Yes"},
      {"false", "No"},
      {"null", ""},
      {"1e15", "1000000000000000.0"},
      {"-1e15", "-1000000000000000.0"},
      {"1e21", "1e+21"},
      {"1.5e21", "1.5e+21"},
      {"0.000001", "0.000001"},
      {"1e-7", "1e-7"},
      {"123456789.125", "123456789.125"},
      {"-0.0", "0"},
      {"18446744073709551615", "18446744073709551615"},
      {"[1, \"a\", null, {\"name\": \"Ann\"}, {\"x\": 1, \"y\": [2]}]", "1, a, Ann, 1"},
      {"{\"display_name\": \"Ann B\", \"name\": \"\"}", "Ann B"},
      {"\"2025-03-04\"", "Tue 4 Mar"},
      {"\"2025-03-04T23:30:00Z\"", "Wed 5 Mar, 00:30"},
      {"\"2025-03-04 09:05\"", "Tue 4 Mar, 09:05"},
      {"\"2025-03-04T09:05:00+05:30\"", "Tue 4 Mar, 04:35"},
      {"\"2025-02-30\"", "2025-02-30"},
      {"\"{\\\"a\\\": 1, \\\"b\\\": \\\"x\\\"}\"", "A: 1 \u00b7 B: x"},
      {"\"  many\\n  spaces\\there  \"", "many spaces here"}};
  for (const auto& [json, text] : cases) EXPECT_EQ(valueText(parse(json)), QString::fromUtf8(text)) << json;
}

// In Central Europe the clocks go from 02:00 to 03:00 that night, so 02:30 does not exist. Any
// text will do, as long as it is not empty.
TEST(ValueText, LocalTimeInTheSpringGapStillReads) { EXPECT_FALSE(valueText(Json("2025-03-30T02:30")).isEmpty()); }

TEST(ValueText, LongTextIsCutAtASpace) {
  QString words;
  while (words.size() < 700) words += QStringLiteral("word ");
  const QString cut = valueText(Json(words.toStdString()));
  // At most 600 characters and the ellipsis.
  EXPECT_LE(cut.size(), 601);
  EXPECT_GT(cut.size(), 301);
  EXPECT_TRUE(cut.endsWith(u'\u2026'));
  // The kept part followed by a blank must open the source, which proves the cut fell at the end
  // of a word.
  EXPECT_TRUE(words.startsWith(cut.chopped(1) + u' '));
  // No space after position 300: a plain cut at 600.
  const QString solid = QString(700, u'x');
  EXPECT_EQ(valueText(Json(solid.toStdString())), QString(600, u'x') + u'\u2026');
}

TEST(ValueText, MessageKeepsParagraphs) {
  // Under body, a run of blank lines shrinks to one and paragraphs survive. Under note the same
  // breaks become single blanks.
  EXPECT_EQ(valueText(Json("Hi  Ann,\n\n\n\n  \nSee   you"), QStringLiteral("body")),
            QStringLiteral("Hi Ann,\n\nSee you"));
  EXPECT_EQ(valueText(Json("Hi  Ann,\n\nSee"), QStringLiteral("note")), QStringLiteral("Hi Ann, See"));
}

TEST(ValueText, DeepNestingReadsAsNothingBeyondTheLimit) {
  // Recursing through 100000 levels could exhaust the stack, so reading has to stop early and give
  // nothing. The four levels below are still read in full.
  std::string deep(100000, '[');
  deep += "1";
  deep += std::string(100000, ']');
  EXPECT_EQ(valueText(Json::parse(deep)), QString());
  EXPECT_EQ(valueText(Json::parse("[[[[1, 2], 3]]]")), QStringLiteral("1, 2, 3"));
}

TEST(Fragment, KeyedAndLoneValues) {
  // There are four outcomes: a row for a keyed value, a value for a lone one, an empty result for
  // a line that is recognised but has nothing to show, and no result for plain words.
  auto f = readable::fragment(QStringLiteral("\"subject\": \"Hello\\nthere\","));
  ASSERT_TRUE(f && f->row);
  EXPECT_EQ(*f->row, row("Subject", "Hello there"));
  // The colon is missing here, and key and number are still paired.
  f = readable::fragment(QStringLiteral("\"amount\" 42.0,"));
  ASSERT_TRUE(f && f->row);
  EXPECT_EQ(*f->row, row("Amount", "42"));
  f = readable::fragment(QStringLiteral("\"items\": ["));
  ASSERT_TRUE(f);
  EXPECT_FALSE(f->row || f->value);
  // Recognised, but thread_id is plumbing, so no row comes of it.
  f = readable::fragment(QStringLiteral("\"thread_id\": \"abc\""));
  ASSERT_TRUE(f);
  EXPECT_FALSE(f->row || f->value);
  f = readable::fragment(QStringLiteral("\"lone value\","));
  ASSERT_TRUE(f && f->value);
  EXPECT_EQ(*f->value, QStringLiteral("lone value"));
  f = readable::fragment(QStringLiteral("},"));
  ASSERT_TRUE(f);
  EXPECT_FALSE(f->row || f->value);
  EXPECT_FALSE(readable::fragment(QStringLiteral("plain words")));
}

TEST(LenientDetail, ListKeyCollectsItems) {
  // The open "labels" key gathers the lone values up to "],", giving "a, b". The note lacks its
  // closing quote and still becomes a row, and words that are no fragment go to lines.
  const auto detail = readable::lenientDetail({QStringLiteral("{"), QStringLiteral("\"labels\": ["),
                                               QStringLiteral("\"a\","), QStringLiteral("\"b\""), QStringLiteral("],"),
                                               QStringLiteral("\"note\": \"x"), QStringLiteral("free words")});
  EXPECT_EQ(detail.rows, (QList<ReadableRow>{row("Labels", "a, b"), row("Note", "x")}));
  EXPECT_EQ(detail.lines, QStringList{QStringLiteral("free words")});
}

}  // namespace

}  // namespace vemba
