#include <gtest/gtest.h>

#include <QString>

#include <string>
#include <string_view>

#include "core/network/app_event.h"
#include "core/network/event_data_node.h"
#include "core/utils/json.h"

namespace vemba {
namespace {

// Every piece of a text of characters of one to four bytes (and of bytes that are no UTF-8), wherever it
// starts and ends against the sixteen-byte steps of the widening, reads as Qt's decoder reads it: the
// same units, null-terminated, whether made afresh or shared.
TEST(EventText, EveryPieceReadsAsQtDecodesIt) {
  using namespace std::string_literals;
  const std::string ascii = "Booked the table for seven";
  const std::string characters[] = {
      "\xC3\xA9",          "\xE2\x80\x94",     "\xF0\x9F\x8D\xBD",  "\xC2\x80",          "\xDF\xBF",
      "\xE0\xA0\x80",      "\xED\x9F\xBF",     "\xEE\x80\x80",      "\xEF\xBF\xBE",      "\xEF\xBF\xBF",
      "\xEF\xB7\x90",      "\xEF\xBB\xBF",     "\xF0\x90\x80\x80",  "\xF4\x8F\xBF\xBF",  "\xE6\x9D\xB1\xE4\xBA\xAC",
      "\0"s,               "\x7F",
  };
  // Not UTF-8: an overlong form, an encoded surrogate, beyond U+10FFFF, bytes that never lead.
  const std::string broken[] = {"\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF", "\x80", "\xF8\x88\x80\x80"};
  std::string text;
  for (size_t i = 0; i < std::size(characters); ++i) text += ascii.substr(0, i * 3 % 19) + characters[i];
  text += ascii + ascii;
  std::string withBroken = "caf\xC3\xA9 ";
  for (const std::string& b : broken) withBroken += b + ascii.substr(0, 9);

  for (const std::string* whole : {&text, &withBroken}) {
    for (size_t from = 0; from <= whole->size(); ++from) {
      for (size_t to = from; to <= whole->size(); ++to) {
        const std::string_view piece(whole->data() + from, to - from);
        const QString qt = QString::fromUtf8(piece.data(), qsizetype(piece.size()));
        for (const QString& made : {freshTextOf(piece), textOf(piece), textOf(piece)}) {
          ASSERT_EQ(made, qt) << whole->substr(from, to - from);
          ASSERT_EQ(made.isNull(), qt.isNull());
          ASSERT_EQ(made.constData()[made.size()], QChar(0));
        }
      }
    }
  }
}

// An event's time, kept as its frame's bytes until asked for, reads as its record gives it, whatever its
// length, characters and escapes; a time of another type or none reads as the record reads it too.
TEST(EventText, AnEventsTimeReadsAsItsRecordGivesIt) {
  const std::string stamp = "2025-06-11T10:00:00.037Z";
  const std::string times[] = {R"("")",
                               '"' + stamp + '"',
                               '"' + stamp + "+00:00 and more words" + '"',
                               '"' + std::string(38, '9') + '"',
                               '"' + std::string(39, '9') + '"',
                               R"("caf\u00e9 \u2014 10:00")",
                               "null",
                               "17",
                               R"({"at":1})"};
  for (const std::string& time : times) {
    const std::string frame = R"({"seq":1,"type":"t","at":)" + time + "}";
    SCOPED_TRACE(frame);
    const AppEvent decoded = AppEvent::decode(QByteArrayView(frame.data(), qsizetype(frame.size())));
    const AppEvent record = AppEvent::fromJson(Json::parse(frame));
    EXPECT_EQ(decoded.at.text(), record.at.text());
    EXPECT_EQ(decoded.at.has_value(), record.at.has_value());
    EXPECT_EQ(decoded, record);
    EXPECT_EQ(decoded.toJson(), record.toJson());
  }
  EXPECT_FALSE(AppEvent::decode(QByteArrayView(R"({"type":"t"})")).at.has_value());
}

}  // namespace
}  // namespace vemba
