#include <gtest/gtest.h>

#include "core/network/app_event_dispatcher.h"
#include "core/network/live_routes.h"
#include "features/conversations/data/thread_event_decoder.h"
#include "features/conversations/data/thread_live_events.h"
#include "features/conversations/presentation/conversations_notifier.h"
#include "features/conversations/presentation/thread_notifier.h"
#include "core/utils/format_error.h"
#include "support/fake_clock.h"
#include "support/json_variants.h"

namespace vemba {
namespace {

AppEvent frame(const char* json) { return AppEvent::decode(QByteArrayView(json)); }

AppEvent frameOf(const char* type, const std::string& data) {
  const std::string text = R"({"seq":1,"type":")" + std::string(type) + R"(","conversationId":"c1","data":)" + data + "}";
  return AppEvent::decode(QByteArrayView(text.data(), qsizetype(text.size())));
}

// A message with a member of every kind its readers know, its card too.
Json fullMessage() {
  return Json::parse(R"({
    "id":"m1","conversationId":"c1","role":"card","text":"Pick one \u2014 caf\u00e9","title":"Choose",
    "clientId":"k1","createdAt":"2025-06-11T10:00:00.250Z",
    "media":[{"id":"p1","name":"menu.jpg","mime":"image/jpeg","width":1200,"height":1600,"bytes":284113}],
    "card":{"kind":"payment","status":"pending","title":"Pay?","detail":"For two","options":["Yes","No"],
      "answer":null,"toolkit":"gmail","url":"/apps/x","taskId":"t1","secret":true,
      "keepOffer":{"site":" Table Co "},"saveOffer":{"site":"b.com"},"askAccount":false,"askUsername":true,
      "action":{"label":"Book","site":"Table Co","host":"table.example","url":"https://table.example","kind":"type"},
      "alwaysAllows":" mail ","email":true,"look":" calm ","done":"Done","hint":" h ","signature":"Ann",
      "signatureImage":false,
      "payment":{"upi":{"uri":"upi://pay?pa=a@b"},"qrFrameId":"f1","total":"12.50","site":"Shop","host":"shop.example",
        "url":"https://shop.example","expiresAt":"2025-06-11T10:05:00Z",
        "link":{"status":"approved","amountText":"12.50","merchant":"Shop","approvalUrl":"https://pay.example",
          "items":[{"name":"Tea","quantity":2,"unitAmount":250}],"test":true,"cardBrand":"visa","cardLast4":"4242",
          "note":"n"}},
      "media":[{"id":"p2","name":"a.png","mime":"image/png","width":10,"height":20,"bytes":300}],
      "choices":[{"option":"Red","photo":{"id":"p3","name":"r.jpg"}}],
      "actions":[{"label":"Go","style":"primary"}],
      "account":{"id":"a1","address":"ann@example.com"},"use":[{"id":"a2","address":"bob@example.com"}],
      "rows":[{"label":"Total","value":"12.50","nested":{"deep":[1,2.5,"x",null]}}],"step":" 2 ",
      "send":{"id":"s1","at":"2025-06-11T10:01:00Z","seconds":30,"to":"Bob","text":"Hi","state":"sending",
        "note":"n","app":"whatsapp","toolkit":"wa","doing":"Sending","done":"Sent","stopped":"Stopped",
        "failed":"Failed","now":"Now","again":"Again"}}})");
}

Json fullConversation() {
  return Json::parse(R"({"id":"c1","title":"Dinner","kind":"call","status":"waiting","activity":"Booking",
    "lastMessage":"See you","emoji":" \ud83c\udf7d ","category":" Food ","needsYou":3,"callId":"call1",
    "createdAt":"2025-06-11T10:00:00Z","updatedAt":"2025-06-11T10:00:00.5+02:00"})");
}

// Events for state nobody holds create nothing, and an unreadable record is skipped.
TEST(ConversationLiveEvents, TouchOnlyExistingState) {
  FakeClock clock;
  Container c;
  LiveRoutes routes;
  addConversationRoutes(routes);
  AppEventDispatcher dispatcher(c, routes);
  dispatcher.dispatch(frame(R"({"seq":1,"type":"message.delta","conversationId":"c1","data":{"delta":"x"}})"));
  dispatcher.dispatch(frame(R"({"seq":2,"type":"conversation.updated","data":{"id":7,"status":[]}})"));
  dispatcher.dispatch(frame(R"({"seq":3,"type":"conversation.deleted","data":{"id":"c1"}})"));
  dispatcher.resync(true, true);
  clock.flush();
  EXPECT_FALSE(c.exists(threadProvider(QStringLiteral("c1"))));
  EXPECT_FALSE(c.exists(conversationsProvider));
}

// A streamed piece is read into its typed members, whichever way its event was written.
TEST(ConversationLiveEvents, ThePieceReadsAlikeFromAFrameAndFromARecord) {
  const AppEvent decoded =
      frame(R"({"type":"message.delta","conversationId":"c1","data":{"id":"m1","delta":"caf\u00e9 \u2014","reset":true}})");
  const ThreadEvent fromFrame = threadEventOf(decoded);
  const ThreadEvent fromRecord(QStringLiteral("message.delta"), QStringLiteral("c1"), decoded.data.json());
  EXPECT_EQ(fromFrame.delta, (MessageDelta{QStringLiteral("m1"), QStringLiteral("café —"), true}));
  EXPECT_EQ(fromRecord.delta, fromFrame.delta);
  // Mistyped members read as the record readers read them.
  const ThreadEvent odd = threadEventOf(frame(R"({"type":"message.delta","data":{"id":12,"delta":null,"reset":1}})"));
  EXPECT_EQ(odd.delta, (MessageDelta{QStringLiteral("12"), QString(), false}));
}

// A message or conversation read from its frame's document is the record its text reads as, however its
// members are written: missing, null, of another kind, out of range, padded, nested.
TEST(ConversationLiveEvents, RecordsReadFromAFrameAsFromTheirText) {
  for (const Json& variant : test::variantsOf(fullMessage(), 3)) {
    const std::string text = variant.dump();
    SCOPED_TRACE(text);
    const Message fromText = Message::fromJson(Json::parse(text));
    for (const char* type : {"message.created", "message.updated"}) {
      const ThreadEvent fromFrame = threadEventOf(frameOf(type, text));
      ASSERT_TRUE(fromFrame.message);
      EXPECT_EQ(*fromFrame.message, fromText);
      // Card equality leaves these two out.
      ASSERT_EQ(bool(fromFrame.message->card), bool(fromText.card));
      if (fromText.card) {
        EXPECT_EQ(fromFrame.message->card->rows, fromText.card->rows);
        EXPECT_EQ(fromFrame.message->card->step, fromText.card->step);
      }
    }
  }
  for (const Json& variant : test::variantsOf(fullConversation())) {
    const std::string text = variant.dump();
    SCOPED_TRACE(text);
    const ThreadEvent fromFrame = threadEventOf(frameOf("conversation.updated", text));
    ASSERT_TRUE(fromFrame.conversation);
    EXPECT_EQ(*fromFrame.conversation, Conversation::fromJson(Json::parse(text)));
  }
  // Data that is no object reads as an empty record, as an empty object's text does.
  EXPECT_EQ(threadEventOf(frameOf("message.created", "[1]")).message, Message::fromJson(Json::object()));
  EXPECT_EQ(threadEventOf(frameOf("conversation.updated", "\"c1\"")).conversation,
            Conversation::fromJson(Json::object()));
}

// Nesting is bounded where the frame is parsed: past the bound the frame is refused as unreadable (and
// skipped by the stream), within it a record that holds deep values reads them whole.
TEST(ConversationLiveEvents, DeepFramesAreRefusedOrReadWhole) {
  const auto nested = [](int depth) {
    return std::string(size_t(depth), '[') + "1" + std::string(size_t(depth), ']');
  };
  EXPECT_THROW(frameOf("message.created", R"({"id":"m1","card":{"rows":[{"v":)" + nested(5000) + "}]}}"),
               FormatError);
  const std::string deep = R"({"id":"m1","card":{"rows":[{"v":)" + nested(1000) + "}]}}";
  const ThreadEvent event = threadEventOf(frameOf("message.created", deep));
  ASSERT_TRUE(event.message && event.message->card);
  EXPECT_EQ(event.message->card->rows, Message::fromJson(Json::parse(deep)).card->rows);
}

}  // namespace
}  // namespace vemba
