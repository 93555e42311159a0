#include <gtest/gtest.h>

#include <random>

#include "core/network/api_client.h"
#include "core/network/json_dom.h"

namespace vemba {
namespace {

// Equal values of the same kinds all the way down (Json's == lets 5u equal 5).
bool sameValue(const Json& a, const Json& b) {
  // The one kind the document cannot tell: "-0" is unsigned here, signed from Json::parse.
  if (a.is_number_unsigned() && b.is_number_integer() && a == 0 && b == 0) return true;
  if (a.type() != b.type()) return false;
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
    for (auto it = a.begin(); it != a.end(); ++it) {
      auto other = b.find(it.key());
      if (other == b.end() || !sameValue(*it, *other)) return false;
    }
    return true;
  }
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (!sameValue(a[i], b[i])) return false;
    return true;
  }
  if (a.is_number_float()) return std::signbit(a.get<double>()) == std::signbit(b.get<double>()) && a == b;
  return a == b;
}

// What parseJsonFast promises for any text: Json::parse's own value, or none — and none whenever
// Json::parse refuses the text (the fast road never accepts what the slow one would not).
::testing::AssertionResult agrees(const std::string& text) {
  const Json slow = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  const std::optional<Json> fast = parseJsonFast(text);
  if (slow.is_discarded() && fast) return ::testing::AssertionFailure() << "accepted what Json::parse refuses";
  if (fast && !sameValue(*fast, slow))
    return ::testing::AssertionFailure() << fast->dump() << " against " << slow.dump();
  return ::testing::AssertionSuccess();
}

TEST(JsonDomTest, ReadsEveryKindAsJsonParseDoes) {
  const std::string cases[] = {
      R"({"a":1,"b":-2,"c":2.5,"d":"x","e":true,"f":null,"g":[],"h":{}})",
      "18446744073709551615", "9223372036854775807", "-9223372036854775808", "-0.0", "1e5", "1E+2", "0.1",
      R"({"a":1,"a":{"b":2}})",                       // a repeated key keeps its last value
      R"("\u00e9\ud83d\ude00\u0000 tab\t")", "\"caf\xC3\xA9\"", "[[[[[[[[]]]]]]]]", "  [1, 2]  ",
  };
  for (const std::string& text : cases) {
    EXPECT_TRUE(parseJsonFast(text)) << text;
    EXPECT_TRUE(agrees(text)) << text;
  }
}

TEST(JsonDomTest, LeavesToJsonParseWhatSimdjsonRefuses) {
  // Json::parse reads these (a BOM, numbers past 64 bits); the caller falls back to it.
  for (const std::string text : {"\xEF\xBB\xBF{}", "123456789012345678901234567890", "18446744073709551616",
                                 "-9223372036854775809"}) {
    EXPECT_FALSE(parseJsonFast(text)) << text;
    EXPECT_FALSE(Json::parse(text, nullptr, false).is_discarded()) << text;
  }
  // Neither reads these.
  for (const std::string text : {"", " ", "01", "1.", ".5", "[1,]", "{\"a\":1,}", "NaN", "tru", "{}{}", "\"\\ud800\"",
                                 "\"a\x01\"", "\xC0\xAF", "\"\xED\xA0\x80\"", "\v{}", "1e400"}) {
    EXPECT_FALSE(parseJsonFast(text)) << text;
    EXPECT_TRUE(agrees(text)) << text;
  }
}

std::string randomJson(std::mt19937& rng, int depth) {
  auto pick = [&](int n) { return int(rng() % unsigned(n)); };
  switch (depth > 4 ? pick(5) : pick(7)) {
    case 0: {
      // Every size of integer, signed and unsigned, up to 64 bits.
      const uint64_t bits = (uint64_t(rng()) << 32 | rng()) >> pick(64);
      if (pick(3) == 0) return std::to_string(bits);
      return std::to_string(pick(2) ? int64_t(bits) : -int64_t(bits >> 1));
    }
    case 1: return std::to_string(pick(1000)) + "." + std::to_string(pick(1000)) + (pick(2) ? "e-" + std::to_string(pick(30)) : "");
    case 2: {
      static const char* const pieces[] = {"a", "\\n", "\\\"", "\\u00e9", "\xC3\xA9", "\\ud83d\\ude00", " ", "key"};
      std::string s = "\"";
      for (int i = pick(6); i > 0; --i) s += pieces[pick(8)];
      return s + "\"";
    }
    case 3: return pick(2) ? "true" : "false";
    case 4: return "null";
    case 5: {
      std::string s = "[";
      for (int i = pick(5); i > 0; --i) s += randomJson(rng, depth + 1) + (i > 1 ? "," : "");
      return s + "]";
    }
    default: {
      std::string s = "{";
      for (int i = pick(5); i > 0; --i) s += "\"k" + std::to_string(pick(4)) + "\":" + randomJson(rng, depth + 1) + (i > 1 ? "," : "");
      return s + "}";
    }
  }
}

TEST(JsonDomTest, AgreesWithJsonParseOnRandomAndDamagedText) {
  std::mt19937 rng(20261216);
  for (int round = 0; round < 2000; ++round) {
    std::string text = randomJson(rng, 0);
    ASSERT_TRUE(parseJsonFast(text)) << text;
    ASSERT_TRUE(agrees(text)) << text;
    // The same text with one byte changed, dropped or doubled.
    const size_t at = rng() % text.size();
    std::string damaged = text;
    switch (rng() % 3) {
      case 0: damaged[at] = char(rng() % 256); break;
      case 1: damaged.erase(at, 1); break;
      default: damaged.insert(at, 1, damaged[at]); break;
    }
    ASSERT_TRUE(agrees(damaged)) << damaged;
  }
}

TEST(JsonDomTest, TheApiClientStillReadsWhatOnlyJsonParseReads) {
  HttpResponse response;
  response.status = 200;
  response.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
  bool asSent = false;
  response.body = "\xEF\xBB\xBF{\"n\":123456789012345678901234567890}";
  const Json value = ApiClient::decodeReply(response, &asSent);
  EXPECT_TRUE(asSent);
  EXPECT_DOUBLE_EQ(value.at("n").get<double>(), 1.2345678901234568e29);
  response.body = R"({"n":5,"list":[1,-1]})";
  EXPECT_TRUE(sameValue(ApiClient::decodeReply(response, &asSent), Json::parse(response.body.toStdString())));
}

}  // namespace
}  // namespace vemba
