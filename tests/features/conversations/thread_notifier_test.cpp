/*
 * Runs the thread notifier against a scripted HTTP client and a fake clock, and checks the state
 * its listeners see and the requests it sends. A test scripts its replies first, because opening
 * the thread starts a refresh at once; it then makes calls or applies live events and moves the
 * clock so that the queued work runs. An opened thread lives as long as something in subscriptions
 * listens to it. Clearing that list and flushing the clock disposes of the thread, which several
 * tests use to close it and build it again.
 */
#include <gtest/gtest.h>

#include "app/wiring/live_wiring.h"
#include "conversations_fixture.h"
#include "core/async/completer.h"
#include "core/async/fire_and_log.h"
#include "core/async/scheduler.h"
#include "core/network/api_exception.h"
#include "core/network/app_event_dispatcher.h"

namespace vemba::conversations_test {
namespace {

using testing::start;

// The server's copy of a posted message: id "s-" + text, the client id sent.
Reply echo(const HttpRequest& request) {
  // The id is made from the text, so a test can tell from "s-first" in the thread that the
  // server's copy has taken the place of the local message.
  Json body = bodyOf(request);
  Json copy = messageJson(QStringLiteral("s-") + QString::fromStdString(body["text"].get<std::string>()),
                          QString::fromStdString(body["text"].get<std::string>()), 100,
                          QString::fromStdString(body["clientId"].get<std::string>()), "user");
  return Reply::json({{"message", copy}});
}

// The list covers every post recorded since the test began, so a test that sends in several rounds
// has to skip the earlier ones.
QStringList sentTexts(FakeHttpClient& http) {
  QStringList texts;
  for (const HttpRequest& r : http.requestsTo("POST", "/v1/conversations/c1/messages"))
    texts.append(QString::fromStdString(bodyOf(r)["text"].get<std::string>()));
  return texts;
}

// List order is kept, so comparing the result checks positions as well as which messages are
// there.
QStringList idsOf(const MessageList& list) {
  QStringList ids;
  for (const Message& m : list) ids.append(m.id);
  return ids;
}

// The typed delta is filled in directly and reset is left out, so the piece adds to the text
// already streamed.
ThreadEvent pieceOf(const char* id, const char* text) {
  return ThreadEvent{QStringLiteral("message.delta"), QStringLiteral("c1"), MessageDelta{id, text}};
}

class ThreadNotifierTest : public ConversationsFixture {
protected:
  // An open working thread whose reply r1 has streamed "Hel" so far.
  std::shared_ptr<ThreadNotifier> openStreaming() {
    scriptThread(conversationJson("working"), page(2));
    auto thread0 = open();
    thread0->applyEvent(pieceOf("r1", "Hel"));
    // The flush ends the turn, so "Hel" is in the state before a test adds more. Without it, later
    // pieces would wait together with this one.
    clock.flush();
    return thread0;
  }
};

TEST_F(ThreadNotifierTest, RefreshPublishesTheConversationAndThePage) {
  // Fifty messages count as a full page, which is why hasMore is true below. The paging test shows
  // the other side: a page of 49 ends the history.
  scriptThread(conversationJson("working"), page(50));
  auto thread0 = open();
  ThreadState s = thread();
  EXPECT_FALSE(s.loading);
  ASSERT_TRUE(s.conversation);
  EXPECT_EQ(s.conversation->status, ConversationStatus::working);
  EXPECT_EQ(s.messages.size(), 50);
  EXPECT_TRUE(s.hasMore);
  // One request is for the conversation and one for its messages.
  EXPECT_EQ(http->requests().size(), 2);

  struct Case {
    Reply reply;
    bool deleted;
    bool error;
  };
  // The order of the cases matters. The 404 marks the thread deleted and sets no error; the 500
  // then sets the error, while deleted is still true from the case before.
  for (auto [reply, deleted, error] :
       std::vector<Case>{{Reply::status(404), true, false}, {Reply::status(500), true, true}}) {
    http->on("GET", "/v1/conversations/c1", reply);
    runTaskOnClock(thread0->refresh());
    s = thread();
    EXPECT_EQ(s.deleted, deleted);
    EXPECT_EQ(static_cast<bool>(s.error), error);
    EXPECT_EQ(s.messages.size(), 50);  // what is shown stays; deleted is never cleared
  }
}

TEST_F(ThreadNotifierTest, ASeedIsUsedByTheFirstBuildOnly) {
  scriptThread();
  container.read(threadSeedsProvider)
      ->insert(QStringLiteral("c1"),
               ThreadSeed{Conversation::fromJson(conversationJson("working")), MessageList{message("s1", "hi", 1)}});
  // Listening directly, with no flush, shows the very first state: it is built from the seed and
  // is not loading, before any reply has come in.
  subscriptions.push_back(container.listen(threadProvider(QStringLiteral("c1")), [](const ThreadState&) {}));
  ThreadState first = thread();
  EXPECT_FALSE(first.loading);
  EXPECT_EQ(idsOf(first.messages), QStringList{"s1"});
  // The first build takes the seed out of the shared map, so a later build of the same thread
  // finds nothing there and starts out loading.
  EXPECT_TRUE(container.read(threadSeedsProvider)->isEmpty());
  subscriptions.clear();
  // Disposal happens when the clock runs, not when the last listener goes. Without this flush the
  // second listen could meet the old thread instead of a new build.
  clock.flush();
  ASSERT_FALSE(container.exists(threadProvider(QStringLiteral("c1"))));
  subscriptions.push_back(container.listen(threadProvider(QStringLiteral("c1")), [](const ThreadState&) {}));
  EXPECT_TRUE(thread().loading);
}

TEST_F(ThreadNotifierTest, QuickSendsReachTheApiInOrderWhenTheFirstIsSlow) {
  scriptThread();
  int posts = 0;
  // Only the first post is slow. The counter picks it out, so the second and third are answered
  // while it still waits.
  http->on("POST", "/v1/conversations/c1/messages", [&posts](const HttpRequest& r) {
    Reply reply = echo(r);
    if (posts++ == 0) reply.delay(5s);
    return reply;
  });
  auto thread0 = open();
  auto a = start(thread0->send(QStringLiteral(" first ")));
  auto b = start(thread0->send(QStringLiteral("second")));
  auto c = start(thread0->send(QStringLiteral("third")));
  // The text is blank once trimmed, so this send finishes without a message or a request, even
  // with media attached. That leaves three messages in the thread.
  auto blank =
      start(thread0->send(QStringLiteral("   "), {MediaRef{.id = QStringLiteral("m1"), .name = {}, .mime = {}}}));
  EXPECT_EQ(thread().messages.size(), 3);
  clock.flush();
  EXPECT_EQ(sentTexts(*http), (QStringList{"first", "second", "third"}));
  // All three posts have gone out by now, though the first has no answer yet: sends keep their
  // order on the way out but do not wait for each other's replies.
  EXPECT_FALSE(a->done);
  EXPECT_TRUE(b->done && c->done && blank->done);
  clock.advance(5s);
  EXPECT_TRUE(a->done);
  // The first message was confirmed last and still stands first, so a confirmed copy takes the
  // place of its local message and is not added at the end.
  EXPECT_EQ(idsOf(thread().messages), (QStringList{"s-first", "s-second", "s-third"}));
  EXPECT_EQ(messagesSent, 3);
}

TEST_F(ThreadNotifierTest, AVoiceMessageHoldsLaterSendsUntilItsTranscriptIsKnown) {
  scriptThread();
  http->on("POST", "/v1/conversations/c1/messages", echo);
  auto thread0 = open();
  struct Case {
    const char* name;
    std::function<void(Completer<std::optional<QString>>&)> finish;
    QStringList sent;
    bool voiceFails;
  };
  // In each case a typed message is queued behind the voice message. Whatever the preparation
  // gives, text, nothing or an error, the typed one must go out, and when there is a transcript it
  // must go first.
  const std::vector<Case> cases{
      {"a transcript goes first", [](auto& t) { t.complete(QStringLiteral("spoken")); }, {"spoken", "typed"}, false},
      {"no transcript sends nothing", [](auto& t) { t.complete(std::nullopt); }, {"typed"}, false},
      {"a failed preparation releases the queue",
       [](auto& t) { t.completeError(std::runtime_error("mic")); },
       {"typed"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one thread and one client, so posts pile up. Counting them here lets the
    // checks below look only at what this case sent.
    const int before = static_cast<int>(http->requestsTo("POST", "/v1/conversations/c1/messages").size());
    Completer<std::optional<QString>> transcript;
    auto voice = start(thread0->sendVoice(transcript.future().task()));
    // The voice message is in the thread at once as a placeholder, before its text is known.
    EXPECT_EQ(thread().messages.last().delivery, Delivery::transcribing);
    auto typed = start(thread0->send(QStringLiteral("typed")));
    clock.flush();
    // The typed message is held although the clock has run, because the voice message ahead of it
    // has no result yet.
    EXPECT_EQ(http->requestsTo("POST", "/v1/conversations/c1/messages").size(), before);
    c.finish(transcript);
    clock.flush();
    EXPECT_EQ(sentTexts(*http).mid(before), c.sent);
    EXPECT_TRUE(voice->done && typed->done);
    // The preparation's error reaches the caller of sendVoice; the typed send completes
    // regardless.
    EXPECT_EQ(static_cast<bool>(voice->error), c.voiceFails);
    // The placeholder must be gone or changed in every outcome, including those where nothing was
    // spoken or the preparation failed.
    for (const Message& m : thread().messages) EXPECT_NE(m.delivery, Delivery::transcribing);
  }
}

TEST_F(ThreadNotifierTest, AFailedDeliveryRestoresAnIdleConversationButNotAWorkingOne) {
  for (const char* status : {"idle", "working"}) {
    SCOPED_TRACE(status);
    scriptThread(conversationJson(status), page(1));
    http->on("POST", "/v1/conversations/c1/messages", Reply::status(500));
    auto thread0 = open();
    auto sent = start(thread0->send(QStringLiteral("hello")));
    // Sending shows the conversation as working straight away, before the server has answered,
    // even when it was idle.
    EXPECT_EQ(thread().conversation->status, ConversationStatus::working);
    clock.advance(10s);
    ASSERT_TRUE(sent->done);
    // A failed delivery is told through the message's delivery state, so the task itself ends
    // without an error.
    EXPECT_FALSE(sent->error);
    ThreadState s = thread();
    EXPECT_EQ(s.messages.last().delivery, Delivery::failed);
    // The idle conversation goes back to idle, as only this send had made it look busy. One that
    // was working before the send stays working.
    EXPECT_EQ(wireValue(s.conversation->status), QString::fromLatin1(status));
    subscriptions.clear();
    clock.flush();
  }
}

TEST_F(ThreadNotifierTest, RetryKeepsTheClientIdAndThePosition) {
  scriptThread(conversationJson(), page(1));
  http->on("POST", "/v1/conversations/c1/messages", Reply::status(400));
  auto thread0 = open();
  runTaskOnClock(thread0->send(QStringLiteral("hello")));
  // Something arrives after the failed message; the retried one keeps its place.
  thread0->applyEvent(
      ThreadEvent{QStringLiteral("message.created"), QStringLiteral("c1"), messageJson("late", "x", 200)});
  // The thread is now m0, the failed message and "late", so the failed one is at index 1.
  const Message failed = thread().messages.at(1);
  ASSERT_EQ(failed.delivery, Delivery::failed);
  http->on("POST", "/v1/conversations/c1/messages", echo);
  runTaskOnClock(thread0->retry(failed));
  EXPECT_EQ(idsOf(thread().messages), (QStringList{"m0", "s-hello", "late"}));
  EXPECT_EQ(bodyOf(http->requests().back())["clientId"].get<std::string>(), failed.clientId->toStdString());
  // Only failed messages are retried.
  const int posts = static_cast<int>(http->requests().size());
  // Index 1 now holds the confirmed copy, so this retry must return without a request and leave
  // the count as it was.
  runTaskOnClock(thread0->retry(thread().messages.at(1)));
  EXPECT_EQ(http->requests().size(), posts);
}

// The waiting-list screen replaces the thread while its send is refused: the message survives.
TEST_F(ThreadNotifierTest, AMessageRefusedAfterItsThreadClosedComesBackFailedWithItsRetry) {
  scriptThread(conversationJson(), page(1));
  const Json waitlisted{{"error", {{"code", "waitlisted"}, {"message", "You're on the waiting list."}}}};
  // The one-second delay leaves the send unanswered while the thread is closed below.
  http->on("POST", "/v1/conversations/c1/messages", Reply::json(waitlisted, 403).delay(1s));
  // The notifier pointer is not kept, so clearing the subscriptions is enough to let the thread go
  // while its send is under way.
  auto sent = start(open()->send(QStringLiteral("hello")));
  subscriptions.clear();
  clock.advance(2s);
  ASSERT_TRUE(sent->done);
  EXPECT_FALSE(container.exists(threadProvider(QStringLiteral("c1"))));

  auto reopened = open();  // its refresh (page m0) keeps the local message
  const ThreadState s = thread();
  ASSERT_EQ(s.messages.size(), 2);
  const Message kept = s.messages.at(1);
  EXPECT_EQ(kept.text, QStringLiteral("hello"));
  EXPECT_EQ(kept.delivery, Delivery::failed);

  http->on("POST", "/v1/conversations/c1/messages", echo);
  runTaskOnClock(reopened->retry(kept));
  // The kept message can be retried from the new notifier, and its confirmed copy replaces it
  // rather than adding a third entry.
  EXPECT_EQ(idsOf(thread().messages), (QStringList{"m0", "s-hello"}));
  EXPECT_EQ(bodyOf(http->requests().back())["clientId"].get<std::string>(), kept.clientId->toStdString());
  // Sent: it does not come back on the next opening.
  subscriptions.clear();
  clock.flush();
  open();
  // The scripted page still holds only m0, so a local copy left behind would show up here as a
  // second id.
  EXPECT_EQ(idsOf(thread().messages), QStringList{"m0"});
}

// A live card whose scheduled send has a "seconds" of another type loses only the send: the event
// still lands, and the dispatcher goes on with the next one.
TEST_F(ThreadNotifierTest, ALiveCardWithAMistypedCountdownArrivesWithoutItsSend) {
  scriptThread();
  auto thread0 = open();
  AppEventDispatcher dispatcher(container);
  // The two cards differ only in their id and in the type of seconds: the string "5" in one and
  // the number 5 in the other.
  auto withCard = [](const char* id, Json seconds) {
    Json m = messageJson(QString::fromLatin1(id), QStringLiteral("Text Mum"), 10);
    m["role"] = "card";
    m["card"] = Json{{"kind", "approve"},
                     {"title", "Text Mum"},
                     {"send", {{"id", "s1"}, {"at", "2025-06-11T08:00:00Z"}, {"seconds", seconds}}}};
    return AppEvent::fromJson(Json{{"seq", 1}, {"type", "message.created"}, {"conversationId", "c1"}, {"data", m}});
  };
  ASSERT_NO_THROW(dispatcher.dispatch(withCard("bad", "5")));
  ASSERT_NO_THROW(dispatcher.dispatch(withCard("good", 5)));
  ASSERT_EQ(idsOf(thread().messages), (QStringList{"bad", "good"}));
  ASSERT_TRUE(thread().messages.at(0).card && thread().messages.at(1).card);
  // Only the send is dropped; the message and its card are in the thread.
  EXPECT_FALSE(thread().messages.at(0).card->send);
  ASSERT_TRUE(thread().messages.at(1).card->send);
  EXPECT_EQ(thread().messages.at(1).card->send->seconds, 5);
  dispatcher.dispose();
}

TEST_F(ThreadNotifierTest, LoadOlderPagesBeforeTheOldestConfirmedMessage) {
  scriptThread(conversationJson(), page(50, 100));
  auto thread0 = open();
  // Replies are handed out in order. The open page runs from m100 to m149, the next from m50 to
  // m99 and the last from m1 to m49, which makes 149 messages.
  http->on("GET", "/v1/conversations/c1/messages", {Reply::json(page(50, 50)), Reply::json(page(49, 1))});
  auto first = start(thread0->loadOlder());
  // The first call sets loadingOlder before it returns, so this one ends without a request. The
  // two requests counted below are the opening's and the first call's.
  auto second = start(thread0->loadOlder());  // sees loadingOlder
  EXPECT_TRUE(thread().loadingOlder);
  clock.flush();
  EXPECT_EQ(http->requestsTo("GET", "/v1/conversations/c1/messages").size(), 2);
  // The cursor is the creation time of m100, the oldest message held. It is decoded before
  // comparing, since the address may carry it escaped.
  EXPECT_EQ(QUrlQuery(http->requests().back().url).queryItemValue(QStringLiteral("before"), QUrl::FullyDecoded),
            iso(at(100)));
  EXPECT_TRUE(thread().hasMore);
  EXPECT_EQ(thread().messages.size(), 100);
  runTaskOnClock(thread0->loadOlder());
  // The last page had 49 messages, one short of a full page, so there is nothing older to ask for.
  EXPECT_FALSE(thread().hasMore);
  EXPECT_FALSE(thread().loadingOlder);
  EXPECT_EQ(thread().messages.size(), 149);
  EXPECT_EQ(thread().messages.first().id, QStringLiteral("m1"));
}

TEST_F(ThreadNotifierTest, ResolveCardIsIgnoredWhileResolvingAndRethrowsFailures) {
  Json card = messageJson("q1", "", 1);
  card["role"] = "card";
  card["card"] = {{"kind", "question"}, {"status", "pending"}, {"title", "Which?"}};
  scriptThread(conversationJson("waiting"), Json{{"items", Json::array({card})}});
  Json answered = card;
  answered["card"]["status"] = "answered";
  // The first post succeeds after a second and the next one fails. The delay keeps the card
  // resolving while the second answer is tried.
  http->on("POST", "/v1/cards/q1", {Reply::json({{"message", answered}}).delay(1s), Reply::status(500)});
  auto thread0 = open();
  const Message q = thread().messages.at(0);
  auto first = start(thread0->resolveCard(q, CardChoice::answer, QStringLiteral("A")));
  auto second = start(thread0->resolveCard(q, CardChoice::answer, QStringLiteral("B")));
  clock.flush();
  // The second call finishes at once while the first is still waiting, and the single post counted
  // below shows that "B" was not sent.
  EXPECT_TRUE(second->done);
  EXPECT_TRUE(thread().resolving.contains(QStringLiteral("q1")));
  clock.advance(1s);
  EXPECT_EQ(http->requestsTo("POST", "/v1/cards/q1").size(), 1);
  EXPECT_EQ(thread().messages.at(0).card->status, CardStatus::answered);
  EXPECT_EQ(thread().conversation->status, ConversationStatus::working);
  EXPECT_TRUE(thread().resolving.isEmpty());

  // q is the copy read before the answer, so its card is still pending here. The call goes ahead
  // and meets the scripted 500.
  auto failing = start(thread0->resolveCard(q, CardChoice::deny));
  clock.advance(10s);
  ASSERT_TRUE(failing->done);
  EXPECT_TRUE(failing->errorAs<ApiException>());
  // The resolving mark must be cleared on failure too, or the card could not be answered again.
  EXPECT_TRUE(thread().resolving.isEmpty());
  EXPECT_EQ(thread().messages.at(0).card->status, CardStatus::answered);
}

TEST_F(ThreadNotifierTest, HandBackAnswersTheTakeoverCard) {
  Json card = messageJson("t1", "", 1);
  card["role"] = "card";
  card["card"] = {{"kind", "takeover"},
                  {"status", "pending"},
                  {"title", "Your turn"},
                  {"taskId", "task 1"},
                  {"hint", "h"},
                  {"rows", Json::array({Json{{"k", "v"}}})},
                  {"actions", Json::array({Json{{"label", "x"}, {"style", "y"}}})}};
  // This takeover card has no taskId, so there is no task to hand back.
  Json plain = messageJson("p1", "", 2);
  plain["role"] = "card";
  plain["card"] = {{"kind", "takeover"}, {"title", "No task"}};
  scriptThread(conversationJson("waiting"), Json{{"items", Json::array({card, plain})}});
  http->on("POST", "/v1/tasks/task 1/handback", Reply::json(Json::object()));
  auto thread0 = open();
  runTaskOnClock(thread0->handBack(thread().messages.at(1)));
  EXPECT_EQ(http->requests().size(), 2);  // no task id: nothing sent
  runTaskOnClock(thread0->handBack(thread().messages.at(0)));
  // The space in "task 1" has to be escaped to stay within one path segment, although the scripted
  // path above is written unescaped.
  EXPECT_EQ(http->requests().back().url.path(QUrl::FullyEncoded), QStringLiteral("/v1/tasks/task%201/handback"));
  // The reply was an empty object, so this card is the notifier's own work: it is marked answered
  // with "done" and keeps its taskId, while the hint, rows and actions are dropped.
  const MessageCard answered = *thread().messages.at(0).card;
  EXPECT_EQ(answered.status, CardStatus::answered);
  EXPECT_EQ(answered.answer, QStringLiteral("done"));
  EXPECT_EQ(answered.taskId, QStringLiteral("task 1"));
  EXPECT_FALSE(answered.hint);
  EXPECT_TRUE(answered.rows.isEmpty() && answered.actions.isEmpty());
  EXPECT_EQ(thread().conversation->status, ConversationStatus::working);
}

TEST_F(ThreadNotifierTest, StreamedPiecesKeepTheRevisionUntilTheMessageOrConversationEndsThem) {
  scriptThread(conversationJson("working"), page(2));
  auto thread0 = open();
  // Each event in a turn of its own.
  auto apply = [&](const char* type, Json data) {
    thread0->applyEvent(ThreadEvent{QString::fromLatin1(type), QStringLiteral("c1"), std::move(data)});
    clock.flush();
  };
  // The local counter follows the expected revision. It goes up when a piece brings a new message
  // and stays put when a piece only lengthens the text.
  int revision = thread().revision;
  apply("message.delta", {{"id", "r1"}, {"delta", "Hel"}});
  EXPECT_EQ(thread().revision, ++revision);  // a new message
  EXPECT_EQ(thread().streamingId, QStringLiteral("r1"));
  apply("message.delta", {{"id", "r1"}, {"delta", "lo"}});
  EXPECT_EQ(thread().revision, revision);  // text only
  EXPECT_EQ(thread().messageById(QStringLiteral("r1"))->text, QStringLiteral("Hello"));
  // The layout provider carries the same revision, so text that only grows does not give it a new
  // one.
  EXPECT_EQ(container.read(threadLayoutProvider(QStringLiteral("c1"))).revision, revision);
  apply("message.delta", {{"id", "r1"}, {"delta", ""}});  // nothing changes
  EXPECT_EQ(thread().revision, revision);
  apply("message.created", messageJson("r1", "Hel", 3));  // does not end streaming; keeps the longer text
  EXPECT_EQ(thread().streamingId, QStringLiteral("r1"));
  EXPECT_EQ(thread().streaming()->text, QStringLiteral("Hello"));
  apply("conversation.updated", conversationJson("working"));
  EXPECT_EQ(thread().streamingId, QStringLiteral("r1"));
  apply("conversation.updated", conversationJson("idle", "c2"));  // another conversation's record
  EXPECT_EQ(thread().conversation->status, ConversationStatus::working);
  // The final copy ends the streaming, unlike the message.created event above.
  apply("message.updated", messageJson("r1", "Hello!", 3));
  EXPECT_FALSE(thread().streamingId);
  apply("message.delta", {{"id", "r2"}, {"delta", "x"}});
  // The conversation going idle ends the streaming as well, even though r2 has had no final copy.
  apply("conversation.updated", conversationJson("idle"));
  EXPECT_FALSE(thread().streamingId);
  // Built by hand because apply fixes the conversation to c1. The data is empty in both deletions,
  // so the event's own conversation id decides: c2 is ignored and c1 marks the thread deleted.
  thread0->applyEvent(ThreadEvent{QStringLiteral("conversation.deleted"), QStringLiteral("c2"), Json::object()});
  EXPECT_FALSE(thread().deleted);
  apply("conversation.deleted", Json::object());
  EXPECT_TRUE(thread().deleted);
}

// What shows of a thread: the messages (id, text, delivery), what streams, the revision and the conversation.
QStringList shownOf(const ThreadState& s) {
  // Plain strings let two states be compared in one check and make a mismatch easy to read. A dash
  // stands for no streaming message or no conversation.
  QStringList shown;
  for (const Message& m : s.messages) shown.append(m.id + u'|' + m.text + u'|' + QString::number(int(m.delivery)));
  shown.append(QStringLiteral("streaming %1, revision %2, %3%4")
                   .arg(s.streamingId.value_or(QStringLiteral("-")))
                   .arg(s.revision)
                   .arg(s.conversation ? wireValue(s.conversation->status) : QStringLiteral("-"))
                   .arg(s.deleted ? QStringLiteral(", deleted") : QString()));
  return shown;
}

// Pieces that come in one turn are applied together at its end; whatever follows them in that turn, a
// listener then sees what applying each event in a turn of its own gives, and hears of the streamed
// message once per run of its pieces.
TEST_F(ThreadNotifierTest, PiecesOfOneTurnEndAsEachInATurnOfItsOwn) {
  using Step = std::function<void(ThreadNotifier&)>;
  // The data is captured by value and copied on each call, because every step runs twice, once in
  // each pass.
  auto event = [](const char* type, Json data) -> Step {
    return [type, data](ThreadNotifier& n) {
      n.applyEvent(ThreadEvent{QString::fromLatin1(type), QStringLiteral("c1"), data});
    };
  };
  auto piece = [](const char* id, const char* text) -> Step {
    return [event = pieceOf(id, text)](ThreadNotifier& n) { n.applyEvent(event); };
  };
  // The send is started and not waited for, so the step returns at once and the next piece can
  // fall in the same turn.
  const Step send = [](ThreadNotifier& n) { fireAndLog(n.send(QStringLiteral("Thanks")), QStringLiteral("send")); };
  const Step older = [](ThreadNotifier& n) { fireAndLog(n.loadOlder(), QStringLiteral("older")); };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    int told;  // listener calls when the steps come in one turn
  };
  // Pieces in a row for one message cost one listener call. The first case has four pieces and a
  // final copy, so 2; the interleaved case has the runs r1, r2, r1, so 3. A reset does not split a
  // run: in the second case the creation is one call and all the pieces after it another, ending
  // in "Hi there".
  const std::vector<Case> cases{
      {"pieces, then the message's final copy",
       {piece("r1", "Hel"), piece("r1", "lo"), piece("r1", " wor"), piece("r1", "ld"),
        event("message.updated", messageJson("r1", "Hello world!", 3))},
       2},
      {"a reset among the pieces of a message shown",
       {event("message.created", messageJson("r1", "Hel", 3)), piece("r1", "lo"),
        event("message.delta", {{"id", "r1"}, {"delta", "Hi"}, {"reset", true}}), piece("r1", " there"),
        piece("r1", "")},
       2},
      {"two messages' pieces interleaved",
       {piece("r1", "a"), piece("r1", "b"), piece("r1", "c"), piece("r2", "x"), piece("r2", "y"), piece("r1", "d"),
        piece("r1", "e")},
       3},
      {"pieces, then the conversation goes idle and more come",
       {piece("r1", "Hel"), piece("r1", "lo"), event("conversation.updated", conversationJson("idle")),
        piece("r1", "!"), piece("r1", "!")},
       3},
      {"pieces, then the conversation is deleted",
       {piece("r1", "Hel"), piece("r1", "lo"), event("conversation.deleted", Json::object())},
       2},
      {"pieces, then another message arrives",
       {piece("r1", "Hel"), piece("r1", "lo"), event("message.created", messageJson("m9", "late", 9))},
       2},
      {"pieces, then a send", {piece("r1", "Hel"), piece("r1", "lo"), send, piece("r1", "!")}, 4},
      {"pieces, then older messages asked for", {piece("r1", "Hel"), piece("r1", "lo"), older}, 3},
  };
  // The page is full, from m2 to m51, so hasMore is true and the step that asks for older messages
  // has something to fetch.
  scriptThread(conversationJson("working"), page(50, 2));
  http->on("POST", "/v1/conversations/c1/messages", echo);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList oneByOne;
    // The pass with separate turns must come first, since its result is what the pass in one turn
    // is compared with.
    for (bool together : {false, true}) {
      // Scripted anew for each pass: the first reply serves the opening, and the second, with m0
      // and m1, serves loadOlder.
      http->on("GET", "/v1/conversations/c1/messages", {Reply::json(page(50, 2)), Reply::json(page(2))});
      auto thread0 = open();
      int told = 0;
      ThreadState heard;
      // Added after the thread has opened, so the calls made while it loads are not counted in
      // told.
      subscriptions.push_back(container.listen(threadProvider(QStringLiteral("c1")), [&](const ThreadState& s) {
        ++told;
        heard = s;
      }));
      for (const Step& step : c.steps) {
        step(*thread0);
        if (!together) clock.flush();
      }
      clock.flush();
      if (together) {
        EXPECT_EQ(shownOf(heard), oneByOne);
        EXPECT_EQ(told, c.told);
      } else {
        oneByOne = shownOf(thread());
      }
      // The last state the listener heard must be the current one, so no change goes by
      // unannounced.
      EXPECT_EQ(shownOf(thread()), shownOf(heard));
      // The listener refers to told and heard, which end with this pass, so it has to go before
      // they do. The flush then disposes of the thread and the next pass starts from a new one.
      subscriptions.clear();
      clock.flush();
    }
  }
}

// The event stream's reading goes on in the microtask queue: pieces taken there, ahead of a fetch's
// answer in the same turn, are in the state that answer is merged into.
TEST_F(ThreadNotifierTest, AnAnswerMergedInTheTurnOfPiecesStartsFromThem) {
  auto thread0 = openStreaming();
  auto piece = [&](const char* text) { thread0->applyEvent(pieceOf("r1", text)); };
  Json answered = page(2);
  answered["items"].push_back(messageJson("r1", "Hello world!", 3));
  http->on("GET", "/v1/conversations/c1/messages", Reply::json(answered));
  auto refreshed = start(thread0->refresh());
  // With "Hel" already shown, these pieces bring the text to "Hello world", and the fetched copy
  // ends in "!". Were they added after the merge instead, they would trail the full text as "Hello
  // world!lo world".
  Scheduler::microtask([&] {
    piece("lo");
    piece(" world");
  });
  clock.flush();
  ASSERT_TRUE(refreshed->done);
  EXPECT_EQ(thread().messageById(QStringLiteral("r1"))->text, QStringLiteral("Hello world!"));
}

// Pieces still waiting when the user changes belong to the build they came to: the next user's thread
// shows none of them and takes its own pieces as they come. A thread let go with pieces waiting goes
// quietly, and they do not make it again.
TEST_F(ThreadNotifierTest, PiecesWaitingAtAUserChangeOrADisposalAreDropped) {
  auto thread0 = openStreaming();
  auto piece = [&](const char* text) { thread0->applyEvent(pieceOf("r1", text)); };
  // Nothing is flushed between the user change and the next piece, so "lo" is still waiting when
  // the new build replaces the old one.
  switchUser(QStringLiteral("u2"));
  piece("lo");
  clock.flush();
  EXPECT_FALSE(thread().messageById(QStringLiteral("r1")));
  piece("Hi");
  clock.flush();
  ASSERT_TRUE(thread().messageById(QStringLiteral("r1")));
  // The same notifier pointer serves the new build, and the text is just "Hi": neither the "Hel"
  // shown before nor the waiting "lo" is left in front of it.
  EXPECT_EQ(thread().messageById(QStringLiteral("r1"))->text, QStringLiteral("Hi"));

  subscriptions.clear();
  // The last listener is already gone, so this piece reaches a thread about to be disposed of.
  piece("!");
  clock.flush();
  EXPECT_FALSE(container.exists(threadProvider(QStringLiteral("c1"))));
}

// A refresh of the first user's thread answers after the user changed: with a flag that the new
// build clears, the old user's conversation would land in the new user's thread and list.
TEST_F(ThreadNotifierTest, AReplyThatLandsAfterAUserChangeIsDropped) {
  http->on("GET", "/v1/conversations", Reply::json({{"items", Json::array()}}));
  // The first user's refresh gets the slow good replies and the second user's gets the errors. Any
  // conversation or message seen at the end could therefore only have come from the first user's
  // replies.
  http->on("GET", "/v1/conversations/c1", {Reply::json(conversationJson("working")).delay(5s), Reply::status(500)});
  http->on("GET", "/v1/conversations/c1/messages", {Reply::json(page(3)).delay(5s), Reply::status(500)});
  // The conversation list is kept alive so that a late reply passed on to it would show.
  subscriptions.push_back(container.listen(conversationsProvider, [](const AsyncValue<QList<Conversation>>&) {}));
  auto thread0 = open();
  switchUser(QStringLiteral("u2"));
  // Ten seconds take the clock past the delayed replies, so they have landed before the checks.
  clock.advance(10s);
  ThreadState s = thread();
  EXPECT_FALSE(s.conversation);
  EXPECT_TRUE(s.messages.isEmpty());
  EXPECT_TRUE(s.error);  // the new user's own refresh
  auto list = container.read(conversationsProvider);
  ASSERT_TRUE(list.isData());
  EXPECT_TRUE(list.value()->isEmpty());
}

// Two refreshes overlap and the older is answered last: it must not bring back its pending card and
// working status over the newer reply.
TEST_F(ThreadNotifierTest, AnOlderRefreshAnsweredLastIsDropped) {
  Json pending = messageJson("q1", "", 1);
  pending["role"] = "card";
  pending["card"] = {{"kind", "question"}, {"status", "pending"}, {"title", "Which?"}};
  Json resolved = pending;
  resolved["card"]["status"] = "answered";
  // The first refresh gets the slow "waiting" reply and the second the immediate "idle" one. The
  // message pages below are paired the same way, with the pending card in the slow reply.
  http->on("GET", "/v1/conversations/c1",
           {Reply::json(conversationJson("waiting")).delay(5s), Reply::json(conversationJson("idle"))});
  http->on(
      "GET", "/v1/conversations/c1/messages",
      {Reply::json({{"items", Json::array({pending})}}).delay(5s), Reply::json({{"items", Json::array({resolved})}})});
  auto thread0 = open();  // the first refresh is under way
  runTaskOnClock(thread0->refresh());
  EXPECT_EQ(thread().conversation->status, ConversationStatus::idle);
  // The first refresh's replies land during this step, after the newer ones, and must change
  // neither the status nor the card.
  clock.advance(10s);
  EXPECT_EQ(thread().conversation->status, ConversationStatus::idle);
  EXPECT_EQ(thread().messages.at(0).card->status, CardStatus::answered);
}

}  // namespace
}  // namespace vemba::conversations_test
