/*
 * Checks how lenient JSON readers treat values of the wrong type, and how ISO date text is parsed
 * and written back. The larger checks are tables: a row pairs an input with the text expected, and
 * a loop names the row that fails. Parsed dates are mostly compared as the UTC text iso makes of
 * them, so separate checks cover their time spec. A last sweep holds the parser against dates
 * built by Qt itself.
 */
#include "core/utils/json_helpers.h"

#include <gtest/gtest.h>

#include <functional>

namespace vemba {
namespace {

// The key "nope" must stay absent, since the cases use it for a missing member; "nul" is there but
// null, which is a different input with the same outcome.
const Json kRecord = Json::parse(R"({
  "text": "  Hi  ", "empty": "", "num": 42, "float": 3.9, "neg": -3.9, "big": 1e12, "flag": true,
  "intText": " 17 ", "hexText": "-0x1F", "halfText": "17.5", "plusText": "+8", "nul": null,
  "list": ["a", 2, null, true, {"k": 1}], "obj": {"a": [1, 2]}, "trueText": "true", "one": 1
})");

// The marker keeps an absent value apart from an empty text, which would otherwise both print as
// nothing.
QString shown(const std::optional<QString>& v) { return v ? *v : QStringLiteral("<none>"); }
QString shown(const std::optional<QStringList>& v) { return v ? v->join(u'|') : QStringLiteral("<none>"); }

// The read is a closure so that it runs in the loop, and each reader's result becomes text so that
// one table holds strings, numbers, booleans and dates.
struct Case {
  const char* what;
  std::function<QString()> actual;
  QString expected;
};

}  // namespace

TEST(JsonHelpers, LenientReaders) {
  const Json& r = kRecord;
  // Booleans go through QString::number and so read "1" or "0". The hex text -0x1F is -(16 + 15) =
  // -31, and 1e12 stops at the largest int, 2147483647. The local summer time row needs the run's
  // zone to be two hours ahead of UTC: 10:00 becomes 08:00.
  const Case cases[] = {
      {"string as it is, untrimmed", [&] { return readString(r, "text"); }, "  Hi  "},
      {"number 42 as text", [&] { return readString(r, "num"); }, "42"},
      {"boolean as text", [&] { return readString(r, "flag"); }, "true"},
      {"object as compact JSON", [&] { return readString(r, "obj"); }, R"({"a":[1,2]})"},
      {"missing gives the fallback", [&] { return readString(r, "nope", "fb"); }, "fb"},
      {"null gives the fallback", [&] { return readString(r, "nul", "fb"); }, "fb"},
      {"empty text is not the fallback", [&] { return readString(r, "empty", "fb"); }, ""},
      {"default fallback is empty", [&] { return readString(r, "nope"); }, ""},
      {"not an object has no members", [&] { return readString(Json::array({1}), "text", "fb"); }, "fb"},
      {"OrNull of missing", [&] { return shown(readStringOrNull(r, "nope")); }, "<none>"},
      {"OrNull of number", [&] { return shown(readStringOrNull(r, "num")); }, "42"},
      {"string list of mixed elements", [&] { return shown(readStringListOrNull(r, "list")); },
       R"(a|2|null|true|{"k":1})"},
      {"string list of a non-list", [&] { return shown(readStringListOrNull(r, "text")); }, "<none>"},
      {"int as it is", [&] { return QString::number(readInt(r, "num")); }, "42"},
      {"3.9 cut toward zero", [&] { return QString::number(readInt(r, "float")); }, "3"},
      {"-3.9 cut toward zero", [&] { return QString::number(readInt(r, "neg")); }, "-3"},
      {"text 17 with blanks", [&] { return QString::number(readInt(r, "intText")); }, "17"},
      {"text with sign and hex", [&] { return QString::number(readInt(r, "hexText")); }, "-31"},
      {"text with plus sign", [&] { return QString::number(readInt(r, "plusText")); }, "8"},
      {"text 17.5 gives the fallback", [&] { return QString::number(readInt(r, "halfText", -1)); }, "-1"},
      {"true gives the fallback", [&] { return QString::number(readInt(r, "flag", -1)); }, "-1"},
      {"null gives the fallback", [&] { return QString::number(readInt(r, "nul", -1)); }, "-1"},
      {"beyond int saturates", [&] { return QString::number(readInt(r, "big")); }, "2147483647"},
      {"bool as it is", [&] { return QString::number(readBool(r, "flag")); }, "1"},
      {"text true gives the fallback", [&] { return QString::number(readBool(r, "trueText")); }, "0"},
      {"number 1 gives the fallback", [&] { return QString::number(readBool(r, "one")); }, "0"},
      {"list keeps its objects only",
       [&] {
         QStringList out;
         for (const auto& o : asJsonList(Json::parse(R"([{"a":1}, 2, {"b":2}])")))
           out << QString::fromStdString(o.dump());
         return out.join(u'|');
       },
       R"({"a":1}|{"b":2})"},
      {"list of an object is empty", [&] { return QString::number(asJsonList(r).size()); }, "0"},
      {"itemsOf without items is empty", [&] { return QString::number(itemsOf(r).size()); }, "0"},
      {"itemsOf a non-object is empty", [&] { return QString::number(itemsOf(Json::array()).size()); }, "0"},
      {"itemsOf keeps objects", [&] { return QString::number(itemsOf(Json::parse(R"({"items":[{},1,{}]})")).size()); },
       "2"},
      {"readDate of missing is the epoch in UTC",
       [&] { return iso(readDate(r, "nope")) + readDate(r, "nope").timeZoneAbbreviation(); },
       "1970-01-01T00:00:00.000ZUTC"},
      {"readDate of a number is the epoch", [&] { return iso(readDate(r, "num")); }, "1970-01-01T00:00:00.000Z"},
      {"readDateOrNull of junk", [&] { return shown(isoOrNull(readDateOrNull(r, "text"))); }, "<none>"},
      {"iso of a local summer time",
       [] { return iso(QDateTime(QDate(2025, 6, 11), QTime(10, 0, 5, 7), Qt::LocalTime)); },
       "2025-06-11T08:00:05.007Z"},
      {"isoOrNull of nothing", [] { return shown(isoOrNull(std::nullopt)); }, "<none>"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual(), c.expected) << c.what;
}

TEST(JsonHelpers, AsJsonInsistsOnAnObject) {
  const Json obj = Json::parse(R"({"b":1,"a":2})");
  // Comparing addresses proves that a named object comes back by reference, not as a copy.
  EXPECT_EQ(&asJson(obj), &obj);
  EXPECT_EQ(asJson(Json(obj)).dump(), R"({"b":1,"a":2})");  // key order kept
  // Caught by hand because the message is checked too, and it must name the type found.
  try {
    asJson(Json::array({1, 2}));
    FAIL() << "no throw";
  } catch (const FormatError& e) {
    EXPECT_STREQ(e.what(), "Expected a JSON object, got array");
  }
  EXPECT_THROW(asJson(Json()), FormatError);
  EXPECT_THROW(asJson(Json("text")), FormatError);
}

// What parses and what it means, written back with iso (UTC). The zone of the test run is
// Europe/Berlin: +01:00 in winter, +02:00 in summer.
TEST(JsonHelpers, IsoDateTimeReading) {
  // Worked rows: 10:00 at +05:30 is 04:30 UTC. Local midnight of 11 June, at +02:00, is 22:00 UTC
  // the day before. On 30 March 02:30 does not exist locally, so it becomes 03:30 at +02:00, which
  // is 01:30 UTC.
  const struct {
    const char* text;
    const char* iso;  // nullptr: does not parse
  } cases[] = {
      {"2025-06-11T10:00:00Z", "2025-06-11T10:00:00.000Z"},
      {"2025-06-11T10:00:00.123Z", "2025-06-11T10:00:00.123Z"},
      {"2025-06-11T10:00:00.123456Z", "2025-06-11T10:00:00.123Z"},  // kept to the millisecond
      {"2025-06-11T10:00:00.5Z", "2025-06-11T10:00:00.500Z"},
      {"2025-06-11T10:00:00,25z", "2025-06-11T10:00:00.250Z"},
      {"2025-06-11T10:00:00+05:30", "2025-06-11T04:30:00.000Z"},
      {"2025-06-11T10:00:00-0200", "2025-06-11T12:00:00.000Z"},
      {"2025-06-11T10:00+01", "2025-06-11T09:00:00.000Z"},
      {"2025-06-11T10:00:00", "2025-06-11T08:00:00.000Z"},  // no zone: local summer time
      {"2025-01-11 10:00:00", "2025-01-11T09:00:00.000Z"},  // local winter time, blank separator
      {"2025-06-11", "2025-06-10T22:00:00.000Z"},           // date only: local midnight
      {"20250611T100000Z", "2025-06-11T10:00:00.000Z"},
      {"2025-03-30T02:30:00", "2025-03-30T01:30:00.000Z"},  // skipped by spring-forward: moved on
      {"2025-06-11T10:00:00.1234567890123Z", "2025-06-11T10:00:00.123Z"},
      {"+2025-06-11T10:00:00Z", "2025-06-11T10:00:00.000Z"},
      {"2025-12-31T23:59:59.999Z", "2025-12-31T23:59:59.999Z"},
      {"2025-02-30T10:00:00Z", nullptr},
      {"2025-06-11T10:00:00.Z", nullptr},
      {"2025-06-11T10:00:00.1x3Z", nullptr},
      {"2025-06-11T24:00:00Z", nullptr},
      {"2025-06-11T10:60:00Z", nullptr},
      {"0000-06-11T10:00:00Z", nullptr},
      {"2025-06-11t10:00:00Z", nullptr},
      {"2025-06-11T25:00:00Z", nullptr},
      {"2025-06-11T10:00:00+05:99", nullptr},
      {"2025-06-11T10:00:00Zjunk", nullptr},
      {" 2025-06-11", nullptr},
      {"11/06/2025", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    const auto t = parseIsoDateTime(QString::fromUtf8(c.text));
    if (!c.iso) {
      EXPECT_FALSE(t.has_value()) << c.text;
      continue;
    }
    // An assertion, not an expectation: the value is dereferenced next, so an empty one has to end
    // the test here.
    ASSERT_TRUE(t.has_value()) << c.text;
    EXPECT_EQ(iso(*t), QString::fromUtf8(c.iso)) << c.text;
  }
  // The table cannot see the time spec, as iso writes UTC either way. Text with an offset comes
  // back as UTC with the offset already applied; only text without a zone stays local.
  EXPECT_EQ(parseIsoDateTime("2025-06-11T10:00:00Z")->timeSpec(), Qt::UTC);
  EXPECT_EQ(parseIsoDateTime("2025-06-11T10:00:00+02:00")->timeSpec(), Qt::UTC);
  EXPECT_EQ(parseIsoDateTime("2025-06-11T10:00:00")->timeSpec(), Qt::LocalTime);
  // QDateTime compares instants, so 10:00 UTC equals 12:00 local summer time although the specs
  // differ.
  EXPECT_EQ(readDateOrNull(Json::parse(R"({"at":"2025-06-11T10:00:00Z"})"), "at"),
            parseIsoDateTime("2025-06-11T12:00:00"));
}

// The servers' form counts its instant from the fields: the same as the date and time Qt builds from them,
// across leap years, months' ends and the ends of the calendar's range.
TEST(JsonHelpers, ServersStampsReadAsQtsDateAndTime) {
  // 100, 1900 and 2100 divide by 100 but not by 400 and have no 29 February; 1600 and 2000 do.
  // 1969 gives instants before the epoch: its last stamp is -1 ms.
  for (const int year : {1, 4, 100, 1600, 1900, 1969, 1970, 2000, 2024, 2100, 9999}) {
    for (int month = 0; month <= 13; ++month) {
      for (const int day : {0, 1, 28, 29, 30, 31, 32}) {
        // Padding matters: year 1 must be written 0001 to fit the fixed-width form.
        const QString text = QString::asprintf("%04d-%02d-%02dT23:59:59.999Z", year, month, day);
        const QDate date(year, month, day);
        // QDate decides which days exist, so month 13 or 30 February expects no value, and one
        // comparison covers both rejection and the exact instant.
        const std::optional<QDateTime> qt =
            date.isValid() ? std::optional(QDateTime(date, QTime(23, 59, 59, 999), Qt::UTC)) : std::nullopt;
        EXPECT_EQ(parseIsoDateTime(text), qt) << text.toStdString();
        // The UTF-8 entry point must agree with the QString one on every stamp, rejected ones
        // included.
        EXPECT_EQ(parseIsoDateTimeUtf8(text.toStdString()), qt) << text.toStdString();
      }
    }
  }
}

}  // namespace vemba
