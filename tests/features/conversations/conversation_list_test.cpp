/*
 * Drives the conversation list, the new-chat flow and the fresh start of home through their
 * notifiers, with scripted HTTP replies and a clock that the tests move by hand. A test scripts
 * its replies, subscribes to a provider, starts a task and then advances the clock until the reply
 * lands. A successful new chat feeds two other places: its conversation joins the list, and its
 * first message is left as a seed that the thread takes when it opens.
 */
#include <gtest/gtest.h>

#include "conversations_fixture.h"
#include "core/async/completer.h"
#include "features/calls/presentation/call_mode.h"
#include "features/conversations/presentation/home_fresh_start.h"
#include "features/conversations/presentation/new_chat_notifier.h"

namespace vemba::conversations_test {
namespace {

using testing::start;

class ConversationListTest : public ConversationsFixture {
protected:
  void watchList() {
    // The callback can be empty because the tests read the state themselves. The subscription is
    // stored in the fixture so that it lasts beyond this call.
    subscriptions.push_back(container.listen(conversationsProvider, [](const AsyncValue<QList<Conversation>>&) {}));
  }
  AsyncValue<QList<Conversation>> list() { return container.read(conversationsProvider); }
  std::shared_ptr<ConversationsNotifier> notifier() { return container.read(conversationsProvider.notifier()); }
  // Call this only once the list has a value, since the dereference below has nothing to read
  // before the first load succeeds.
  QStringList ids() {
    QStringList out;
    const AsyncValue<QList<Conversation>> current = list();  // a range-for over a temporary's member dangles
    for (const Conversation& c : *current.value()) out.append(c.id);
    return out;
  }
};

TEST_F(ConversationListTest, EditsWaitForTheFirstLoadAndAFailedRefreshKeepsTheList) {
  http->on("GET", "/v1/conversations",
           {Reply::json({{"items", Json::array({conversationJson("idle", "a", 5), conversationJson("idle", "b", 3)})}})
                .delay(1s),
            Reply::status(500)});
  watchList();
  // Both edits come before the first reply, which is due after 1 s, and neither shows afterwards:
  // z is not added and a is not removed.
  notifier()->upsert(Conversation::fromJson(conversationJson("idle", "z", 9)));
  notifier()->remove(QStringLiteral("a"));
  clock.advance(1s);
  EXPECT_EQ(ids(), (QStringList{"a", "b"}));
  // b goes from 3 to 9 and so passes a at 5: the upsert replaces the entry and moves it to the
  // front.
  notifier()->upsert(Conversation::fromJson(conversationJson("working", "b", 9)));
  EXPECT_EQ(ids(), (QStringList{"b", "a"}));
  runTaskOnClock(notifier()->refresh());
  EXPECT_TRUE(list().isData());
  EXPECT_EQ(ids(), (QStringList{"b", "a"}));

  http->on("DELETE", "/v1/conversations/a", Reply::status(500));
  auto failed = start(notifier()->deleteConversation(QStringLiteral("a")));
  clock.advance(10s);
  EXPECT_TRUE(failed->error);
  // The row stays when the server refuses the delete; it goes only after the 204 below.
  EXPECT_EQ(ids(), (QStringList{"b", "a"}));
  http->on("DELETE", "/v1/conversations/a", Reply::status(204));
  runTaskOnClock(notifier()->deleteConversation(QStringLiteral("a")));
  EXPECT_EQ(ids(), QStringList{"b"});
}

TEST_F(ConversationListTest, AFailedFirstLoadShowsTheErrorUntilARefreshSucceeds) {
  // The replies are used in order: the 400 answers the first load and the empty list answers the
  // refresh.
  http->on("GET", "/v1/conversations", {Reply::status(400), Reply::json({{"items", Json::array()}})});
  watchList();
  clock.flush();
  EXPECT_TRUE(list().hasError());
  runTaskOnClock(notifier()->refresh());
  EXPECT_TRUE(list().isData());
}

TEST_F(ConversationListTest, ANewChatLeavesASeedAndAFailureShowsTheMessageFailed) {
  http->on("GET", "/v1/conversations", Reply::json({{"items", Json::array()}}));
  watchList();
  clock.flush();
  subscriptions.push_back(container.listen(newChatProvider, [](const NewChatState&) {}));
  auto chat = container.read(newChatProvider.notifier());

  auto blank = start(chat->start(QStringLiteral("  ")));
  clock.flush();
  // The outer optional is set when the task has finished; the inner one is the id it returned,
  // empty here because blank text starts no chat.
  EXPECT_EQ(blank->value, std::optional<std::optional<QString>>(std::optional<QString>()));
  EXPECT_FALSE(container.read(newChatProvider).message);

  http->on("POST", "/v1/chat",
           {Reply::status(500), Reply::json({{"conversation", conversationJson("working", "n1", 9)},
                                             {"message", messageJson("s1", "plan a trip", 9, {}, "user")}})});
  auto failed = start(chat->start(QStringLiteral(" plan a trip "), {}, QStringLiteral("pill-1")));
  clock.advance(10s);
  ASSERT_TRUE(failed->done);
  EXPECT_FALSE(*failed->value);
  ASSERT_TRUE(container.read(newChatProvider).message);
  EXPECT_EQ(container.read(newChatProvider).message->delivery, Delivery::failed);

  // retry() takes no arguments, so the text and the pill must come from what the failed start left
  // in the notifier.
  auto retried = start(chat->retry());
  clock.advance(1s);
  ASSERT_TRUE(retried->done);
  EXPECT_EQ(*retried->value, QStringLiteral("n1"));
  EXPECT_EQ(bodyOf(http->requests().back())["pillId"], "pill-1");  // the pill is still named
  // The scripted list reply is empty, so n1 can only have come from the chat reply.
  EXPECT_EQ(ids(), QStringList{"n1"});
  // Two attempts count as one sent message, because the failed one is not counted.
  EXPECT_EQ(messagesSent, 1);

  // The thread takes the seed once, without loading; a second opening loads from the server.
  scriptThread(conversationJson("working", "n1", 9), page(0));
  http->on("GET", "/v1/conversations/n1", Reply::json(conversationJson("working", "n1", 9)));
  http->on("GET", "/v1/conversations/n1/messages", Reply::json(page(0)));
  subscriptions.push_back(container.listen(threadProvider(QStringLiteral("n1")), [](const ThreadState&) {}));
  // The clock has not moved since the thread was opened, so s1 must come from the seed and not
  // from a request.
  EXPECT_FALSE(container.read(threadProvider(QStringLiteral("n1"))).loading);
  EXPECT_EQ(container.read(threadProvider(QStringLiteral("n1"))).messages.at(0).id, QStringLiteral("s1"));
  EXPECT_FALSE(container.read(threadSeedsProvider)->contains(QStringLiteral("n1")));
}

TEST_F(ConversationListTest, FreshStartClearsANewChatOnlyWhenItExists) {
  auto fresh = container.read(homeFreshStartProvider.notifier());
  fresh->start();
  EXPECT_EQ(container.read(homeFreshStartProvider), 1);
  // exists() is asked instead of read(), because reading a provider builds it and would defeat the
  // check.
  EXPECT_FALSE(container.exists(newChatProvider));

  http->on("POST", "/v1/chat", Reply::status(500));
  subscriptions.push_back(container.listen(newChatProvider, [](const NewChatState&) {}));
  // The 500 leaves a failed message behind, which gives the next fresh start something to clear.
  runTaskOnClock(container.read(newChatProvider.notifier())->start(QStringLiteral("hi")));
  ASSERT_TRUE(container.read(newChatProvider).message);
  fresh->start();
  EXPECT_FALSE(container.read(newChatProvider).message);
  EXPECT_EQ(container.read(homeFreshStartProvider), 2);
}

TEST_F(ConversationListTest, FreshStartEndsHomeCallModeOnlyWhenItExists) {
  auto fresh = container.read(homeFreshStartProvider.notifier());
  // The key without a conversation id selects the call mode of home.
  const auto home = callModeProvider(std::optional<QString>());
  fresh->start();
  EXPECT_FALSE(container.exists(home));

  subscriptions.push_back(container.listen(home, [](const bool&) {}));
  container.read(home.notifier())->toggle();
  ASSERT_TRUE(container.read(home));
  fresh->start();
  EXPECT_FALSE(container.read(home));
}

TEST_F(ConversationListTest, AVoiceStartWhoseMessageWasClearedSendsNothing) {
  subscriptions.push_back(container.listen(newChatProvider, [](const NewChatState&) {}));
  auto chat = container.read(newChatProvider.notifier());
  Completer<std::optional<QString>> transcript;
  auto voice = start(chat->startVoice(transcript.future().task()));
  EXPECT_EQ(container.read(newChatProvider).message->delivery, Delivery::transcribing);
  // The message is cleared while the transcript is still pending. When the text arrives, the task
  // ends without an id and posts nothing.
  chat->clear();
  transcript.complete(QStringLiteral("hello"));
  clock.flush();
  ASSERT_TRUE(voice->done);
  EXPECT_FALSE(*voice->value);
  EXPECT_TRUE(http->requestsTo("POST", "/v1/chat").isEmpty());
}

}  // namespace
}  // namespace vemba::conversations_test
