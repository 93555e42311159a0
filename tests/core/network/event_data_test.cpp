#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/network/app_event.h"
#include "core/network/event_data_node.h"
#include "core/utils/format_error.h"
#include "core/utils/json.h"

namespace vemba {
namespace {

// What simdjson's document reads of the text: the top object and its first "data" object (as an event
// reads it), or none where it refuses the text or it holds no object.
struct DocumentRead {
  std::string top;
  std::string data;
  bool operator==(const DocumentRead&) const = default;
};

std::optional<DocumentRead> documentRead(const std::string& text) {
  std::optional<DocumentRead> out;
  readDom(text, [&](const simdjson::dom::element& root) {
    if (!root.is_object()) return;
    simdjson::dom::element data;
    const bool hasData = root["data"].get(data) == simdjson::SUCCESS && data.is_object();
    out = DocumentRead{jsonFromDom(root).dump(), hasData ? jsonFromDom(data).dump() : Json::object().dump()};
  });
  return out;
}

// The same text read as an event's frame, through each road a frame takes.
std::optional<DocumentRead> topRead(const std::string& text) {
  try {
    const ParsedEvent parsed = parseEventObject(QByteArrayView(text.data(), qsizetype(text.size())), "data");
    return DocumentRead{parsed.top.json().dump(), parsed.member.json().dump()};
  } catch (const FormatError&) {
    return std::nullopt;
  }
}

std::optional<std::string> eventRead(const std::string& text, bool owned) {
  try {
    const QByteArray frame(text.data(), qsizetype(text.size()));
    const AppEvent event = owned ? AppEvent::decodeOwned(frame, 1) : AppEvent::decode(QByteArrayView(frame));
    return event.data.json().dump();
  } catch (const FormatError&) {
    return std::nullopt;
  }
}

void expectReadAsTheDocument(const std::string& text) {
  const std::optional<DocumentRead> expected = documentRead(text);
  EXPECT_EQ(topRead(text), expected) << text;
  const std::optional<std::string> data = expected ? std::optional(expected->data) : std::nullopt;
  EXPECT_EQ(eventRead(text, false), data) << text;
  EXPECT_EQ(eventRead(text, true), data) << text;
}

std::string nested(int levels, const char* open, const char* close) {
  std::string text = R"({"data":{"a":)";
  for (int i = 0; i < levels; ++i) text += open;
  text += "1";
  for (int i = 0; i < levels; ++i) text += close;
  return text + "}}";
}

// A frame is read in one pass of its own, not through simdjson's document, yet it is refused exactly where
// the document refuses it (or holds no object), and reads the same values otherwise.
TEST(EventDataRead, AFrameReadsAsSimdjsonsDocumentReadsIt) {
  std::vector<std::string> texts = {
      R"({"seq":1,"type":"t","data":{"id":"x","n":[1,-2,2.5,true,false,null,"s",{},[]],"o":{"k":{"l":[{}]}}}})",
      R"( { "data" : { "a" : "b" , "c" : [ 1 , 2 ] } , "x" : { } }  )", "{}", "{\n}\n", "{\"\":{\"\":\"\"}}",
      R"({"data":{"a":1,"a":{"b":2}},"data":{"c":3}})",  // repeated keys: the first data, a's last in json()
      R"({"data":{"e":"caf\u00e9 \ud83d\ude00 \"q\" \\ \/ \b\f\n\r\t","k\u00e9y":1,"\"":2}})",
      R"({"data":{"n":[0,-0,1e5,1E+2,-1.5e-3,0.1,18446744073709551615,9223372036854775807,-9223372036854775808]}})",
      R"({"data":{"n":1e-400,"m":10000000000000000000000000000000000000000000e+308}})",
      "{\"data\":{\"s\":\"" + std::string(100, 'x') + "\\n" + std::string(40, 'y') + "\"}}",
      // Refused, each for one rule.
      "", " ", "{", "}", "{}}", "{} {}", "{} x", "[1]", "\"s\"", "1", "null", "{\"a\"}", "{\"a\":}", "{\"a\":1,}", "{,}",
      "{\"a\":[1,]}", "{\"a\":[,1]}", "{\"a\" 1}", "{\"a\":1 \"b\":2}", "{\"a\"::1}", "{\"a\":tru}", "{\"a\":truex}",
      "{\"a\":nul}", "{\"a\":fals}", "{\"a\":01}", "{\"a\":1.}", "{\"a\":.5}", "{\"a\":-}", "{\"a\":1e400}", "{\"a\":1x}",
      "{\"a\":18446744073709551616}", "{\"a\":-9223372036854775809}", "{\"a\":\"\\x\"}", "{\"a\":\"\\ud800\"}",
      "{\"a\":\"\\u12\"}", "{\"a\":\"x\"y}", "{\"a\":\"x\" \"y\"}", "{\"a\":[1}]", "{\"a\":{]}", "{\"a\":{}", "{\"a\":[]",
      "{1:2}", "{\"a\":1}\x01", "{\"a\":\"\t\"}", "{\"a\":\"\xC3\"}", "\xEF\xBB\xBF{}", "{\"a\":\"x}", "{\"a\\\":1}",
      nested(1020, "[", "]"), nested(1030, "[", "]"), nested(1020, "{\"b\":", "}"), nested(1030, "{\"b\":", "}"),
  };
  std::string zero = R"({"data":{"a":1}})";
  zero.push_back('\0');
  texts.push_back(zero);
  for (int levels = 1018; levels <= 1026; ++levels) texts.push_back(nested(levels, "[", "]"));
  for (const std::string& text : texts) expectReadAsTheDocument(text);

  // Frames a byte away from good ones: a byte dropped, doubled or put in place of another.
  const std::string seeds[] = {texts[0], texts[1], texts[6], texts[7]};
  const char bytes[] = "{}[]:,\"\\ -.0123456789eEtfnulx\x80\xC3\t\n";
  std::mt19937 rng(7);
  for (int round = 0; round < 4000; ++round) {
    std::string text = seeds[rng() % std::size(seeds)];
    for (int edits = 1 + int(rng() % 2); edits > 0; --edits) {
      const size_t at = rng() % text.size();
      const char byte = bytes[rng() % (sizeof(bytes) - 1)];
      switch (rng() % 3) {
        case 0: text.erase(at, 1); break;
        case 1: text.insert(at, 1, byte); break;
        default: text[at] = byte;
      }
      if (text.empty()) text = "{";
    }
    expectReadAsTheDocument(text);
  }
}

}  // namespace
}  // namespace vemba
