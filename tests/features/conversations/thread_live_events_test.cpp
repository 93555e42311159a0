#include <gtest/gtest.h>

#include "core/network/app_event_dispatcher.h"
#include "core/network/live_routes.h"
#include "features/conversations/data/thread_event_decoder.h"
#include "features/conversations/data/thread_live_events.h"
#include "features/conversations/presentation/conversations_notifier.h"
#include "features/conversations/presentation/thread_notifier.h"
#include "support/fake_clock.h"

namespace vemba {
namespace {

AppEvent frame(const char* json) { return AppEvent::decode(QByteArrayView(json)); }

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

}  // namespace
}  // namespace vemba
