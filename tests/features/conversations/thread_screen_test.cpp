#include "conversations_fixture.h"

#include <QPlainTextEdit>

#include "core/ui/virtual_list.h"
#include "features/conversations/presentation/thread_screen.h"
#include "features/conversations/presentation/widgets/thread_message_row.h"

namespace vemba::conversations_test {
namespace {

class ThreadScreenTest : public ConversationsFixture {};

TEST_F(ThreadScreenTest, StreamedTextRefillsOnlyTheStreamingRowAndLeavingKeepsANewerMark) {
  scriptThread(conversationJson("working"), page(3));
  QWidget root;
  container.attachTo(&root);
  auto* screen = new ThreadScreen(QStringLiteral("c1"), ThreadLayout::chat, false, &root);
  root.resize(420, 700);
  root.show();
  clock.flush();
  ASSERT_TRUE(screen->showsList());
  EXPECT_EQ(screen->keys(), (QStringList{"m2", "m1", "m0"}));  // newest first
  EXPECT_EQ(container.read(openConversationIdProvider), std::optional<QString>("c1"));

  auto thread0 = container.read(threadProvider(QStringLiteral("c1")).notifier());
  thread0->applyEvent(ThreadEvent{QStringLiteral("message.delta"), QStringLiteral("c1"), Json{{"id", "r1"}, {"delta", "Hel"}}});
  clock.flush();
  const int revision = thread().revision;
  for (int i = 0; i < 50; ++i)
    thread0->applyEvent(ThreadEvent{QStringLiteral("message.delta"), QStringLiteral("c1"), Json{{"id", "r1"}, {"delta", "lo"}}});
  clock.flush();
  EXPECT_EQ(thread().revision, revision);
  auto* row = qobject_cast<ThreadMessageRow*>(screen->list()->rowWidget(QStringLiteral("r1")));
  ASSERT_TRUE(row);
  EXPECT_EQ(row->text().size(), 3 + 100);

  // Another thread marked itself since: leaving this one keeps that mark.
  container.read(openConversationIdProvider.notifier())->setState(std::optional<QString>("c2"));
  delete screen;
  EXPECT_EQ(container.read(openConversationIdProvider), std::optional<QString>("c2"));
}

}  // namespace
}  // namespace vemba::conversations_test
