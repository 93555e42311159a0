#include <gtest/gtest.h>

#include "app/wiring/live_wiring.h"
#include "features/conversations/presentation/conversations_notifier.h"
#include "features/conversations/presentation/thread_notifier.h"

namespace vemba {
namespace {

// Events for state nobody holds create nothing, and an unreadable record is skipped.
TEST(LiveWiring, EventsTouchOnlyExistingState) {
  Container c;
  AppEventTargets t = appEventTargets();
  AppEvent event;
  event.type = QStringLiteral("message.delta");
  event.conversationId = QStringLiteral("c1");
  t.thread(c, QStringLiteral("c1"), event);
  EXPECT_FALSE(c.exists(threadProvider(QStringLiteral("c1"))));
  EXPECT_EQ(t.upsertConversation(c, Json("not a record")), std::nullopt);
  t.removeConversation(c, QStringLiteral("c1"));
  EXPECT_FALSE(c.exists(conversationsProvider));
  EXPECT_EQ(t.openConversationId(c), std::nullopt);
}

}  // namespace
}  // namespace vemba
