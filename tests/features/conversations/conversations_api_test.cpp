/*
 * Checks what the conversations API sends and how it reads replies. The body builders are static
 * and are compared directly with the expected JSON; the other calls run as tasks against scripted
 * replies, and the recorded requests then show the exact URLs. Flushing the clock completes the
 * tasks before their values or errors are read.
 */
#include <gtest/gtest.h>

#include "conversations_fixture.h"
#include "core/utils/format_error.h"
#include "features/conversations/data/conversations_api.h"

namespace vemba::conversations_test {
namespace {

using testing::start;

class ConversationsApiTest : public ConversationsFixture {
protected:
  std::shared_ptr<ConversationsApi> api() { return container.read(conversationsApiProvider); }
};

TEST_F(ConversationsApiTest, RequestBodiesKeepTheirKeysAndOmitWhatIsEmpty) {
  struct Case {
    const char* name;
    Json body;
    Json expected;
  };
  // This position has no accuracy, so the expected body has no "accuracyM" key, unlike the one
  // built with 5.
  const GeoPoint fix{12.5, 77.25, std::nullopt};
  // Empty media lists, absent pills and blank usernames leave their keys out, and save appears
  // only when true. The text and the answer keep their outer spaces, while the username is
  // trimmed: " ann " becomes "ann".
  const std::vector<Case> cases{
      {"send, plain", ConversationsApi::sendBody(QStringLiteral(" hi "), QStringLiteral("k1"), std::nullopt, {}),
       Json{{"text", " hi "}, {"clientId", "k1"}}},
      {"send, fix and media",
       ConversationsApi::sendBody(QStringLiteral("hi"), QStringLiteral("k1"), GeoPoint{1, 2, 5}, {QStringLiteral("m1")}),
       Json{{"text", "hi"},
            {"clientId", "k1"},
            {"at", {{"lat", 1.0}, {"lng", 2.0}, {"accuracyM", 5.0}}},
            {"mediaIds", {"m1"}}}},
      {"chat, no media, no pill",
       ConversationsApi::chatBody(QStringLiteral("hi"), QStringLiteral("k"), fix, {}, std::nullopt),
       Json{{"text", "hi"}, {"clientId", "k"}, {"at", {{"lat", 12.5}, {"lng", 77.25}}}}},
      {"chat, pill",
       ConversationsApi::chatBody(QStringLiteral("hi"), QStringLiteral("k"), std::nullopt, {}, QStringLiteral("p1")),
       Json{{"text", "hi"}, {"clientId", "k"}, {"pillId", "p1"}}},
      {"resolve, blank username, no save",
       ConversationsApi::resolveBody(CardChoice::answer, QStringLiteral(" 42 "), false, QStringLiteral("  ")),
       Json{{"choice", "answer"}, {"answer", " 42 "}}},
      {"resolve, save and trimmed username",
       ConversationsApi::resolveBody(CardChoice::always, std::nullopt, true, QStringLiteral(" ann ")),
       Json{{"choice", "always"}, {"save", true}, {"username", "ann"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Comparing the serialised text makes an extra key fail even if its value is null or empty.
    EXPECT_EQ(c.body.dump(), c.expected.dump());
  }
}

TEST_F(ConversationsApiTest, PathsEncodeTheIdAsOneSegmentAndPagesAskForFifty) {
  // The reply is registered under the decoded path, though the request goes out with "%20".
  http->on("GET", "/v1/conversations/a b/messages", Reply::json(page(1)));
  auto newest = start(api()->messages(QStringLiteral("a b")));
  // A local time goes out in UTC.
  const QDateTime local(QDate(2025, 6, 11), QTime(10, 0), QTimeZone(2 * 3600));
  auto older = start(api()->messages(QStringLiteral("a b"), local));
  clock.flush();
  ASSERT_TRUE(newest->done && older->done);
  EXPECT_EQ(newest->value->size(), 1);
  ASSERT_EQ(http->requests().size(), 2);
  EXPECT_EQ(http->requests()[0].url.toString(QUrl::FullyEncoded),
            QStringLiteral("https://api.test/v1/conversations/a%20b/messages?limit=50"));
  EXPECT_EQ(QUrlQuery(http->requests()[1].url).queryItemValue(QStringLiteral("before"), QUrl::FullyDecoded),
            QStringLiteral("2025-06-11T08:00:00.000Z"));
  // The slash in the id is encoded as well; left as it is, it would split the id into two path
  // segments.
  EXPECT_EQ(ConversationsApi::path(QStringLiteral("x/y")), QStringLiteral("/v1/conversations/x%2Fy"));
}

TEST_F(ConversationsApiTest, RepliesReadLeniently) {
  // The second item is a number, not an object. It is skipped, so the list has one entry and the
  // load still succeeds.
  http->on("GET", "/v1/conversations", Reply::json({{"items", Json::array({conversationJson(), 7})}}));
  http->on("POST", "/v1/conversations/c1/stop", Reply::json({{"stopped", "true"}}));
  http->on("POST", "/v1/cards/m 1", Reply::json({{"ok", true}}));
  auto list = start(api()->list());
  auto stopped = start(api()->stop(QStringLiteral("c1")));
  auto resolved = start(api()->resolveCard(QStringLiteral("m 1"), CardChoice::approve));
  clock.flush();
  ASSERT_TRUE(list->value);
  EXPECT_EQ(list->value->size(), 1);
  // The reply held the string "true", and only a real boolean counts, so the result is false.
  EXPECT_EQ(stopped->value, false);
  // A reply without "message" is a format error, though the server may have accepted the answer.
  EXPECT_TRUE(resolved->errorAs<FormatError>());
  // The format error must not lead to a second send, since the first answer may already have taken
  // effect.
  EXPECT_EQ(http->requestsTo("POST", "/v1/cards/m 1").size(), 1);
  EXPECT_EQ(http->requests().back().url.path(QUrl::FullyEncoded), QStringLiteral("/v1/cards/m%201"));
}

}  // namespace
}  // namespace vemba::conversations_test
