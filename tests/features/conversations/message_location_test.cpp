/*
 * Checks which location goes out with a chat message: the last recorded fix while it is fresh,
 * otherwise none. Messages are sent through the thread and new chat notifiers on the fake clock,
 * and the posted bodies are read back from the fake HTTP client. Counters of prompts, fixes and
 * reports show whether sending set off a share of its own.
 */
#include "conversations_fixture.h"
#include "features/conversations/presentation/new_chat_notifier.h"
#include "features/location/presentation/last_fix.h"
#include "support/places_backend.h"

namespace vemba::conversations_test {
namespace {

// A user's messages with the device's fix: the one kept fresh from the last share, never a fix asked
// for on the spot.
class MessageLocationTest : public ConversationsFixture {
protected:
  MessageLocationTest() {
    places.serveOn(*http);
    // The reply echoes the request's own clientId, so the stored message can be matched with the
    // one just sent.
    http->on("POST", "/v1/conversations/c1/messages", [](const HttpRequest& r) {
      return Reply::json({{"message", messageJson("s1", "hi", 100, QString::fromStdString(bodyOf(r)["clientId"].get<std::string>()), "user")}});
    });
  }
  Json lastPost() { return bodyOf(http->requestsTo("POST", "/v1/conversations/c1/messages").last()); }

  PlacesBackend places;
};

TEST_F(MessageLocationTest, AMessageCarriesTheFreshFixAndNoneOnceItIsOld) {
  scriptThread();
  auto thread0 = open();
  container.read(lastFixProvider.notifier())->record({12.5, 77.25, 9});
  runTaskOnClock(thread0->send(QStringLiteral("hi")));
  EXPECT_EQ(lastPost()["at"], (Json{{"lat", 12.5}, {"lng", 77.25}, {"accuracyM", 9.0}}));

  // The same fix is now 31 minutes old, and the message must leave without the "at" key rather
  // than with an old position.
  clock.advance(31min);
  runTaskOnClock(thread0->send(QStringLiteral("later")));
  EXPECT_FALSE(lastPost().contains("at"));
  EXPECT_EQ(location->fixes, 0) << "locating is off: no share";
}

TEST_F(MessageLocationTest, WithoutAFixAMessageGoesAtOnceAndAShareRunsOnlyWhenAllowed) {
  scriptThread();
  auto thread0 = open();
  // Three sends, none carrying a position. Only the granted round may take a fix, hence one fix,
  // one report and no prompt after the loop; that message does not wait for it, and the next one
  // carries it.
  for (LocationAccess access : {LocationAccess::undecided, LocationAccess::denied, LocationAccess::granted}) {
    location->access_ = access;
    runTaskOnClock(thread0->send(QStringLiteral("hi")));
    EXPECT_FALSE(lastPost().contains("at")) << toString(access).toStdString();
  }
  EXPECT_EQ(location->prompts, 0);
  EXPECT_EQ(location->fixes, 1);
  EXPECT_EQ(places.reports().size(), 1);
  // The share's fix goes with the next message.
  runTaskOnClock(thread0->send(QStringLiteral("again")));
  EXPECT_EQ(lastPost()["at"], location->point.toJson());

  // A new chat's first message reads the same fix.
  http->on("POST", "/v1/chat", Reply::json(Json{{"conversation", conversationJson("working", "c2")},
                                               {"message", messageJson("s2", "new", 1, {}, "user")}}));
  auto chat = container.read(newChatProvider.notifier());
  runTaskOnClock(chat->start(QStringLiteral("new")));
  EXPECT_EQ(bodyOf(http->requestsTo("POST", "/v1/chat").last())["at"], location->point.toJson());
}

}  // namespace
}  // namespace vemba::conversations_test
