/*
 * Checks ThreadReducer's pure functions and the MessageList they return. Tables of small lists
 * drive merge and upsert, which reconcile a list with fetched or incoming messages. Hand-built
 * ThreadEvents then go through applyEvent, always as conversation c1, to show which events change
 * a list and which leave it alone. The closing test covers replaced, where successive lists can
 * share storage. Throughout, a result is a new value and the list passed in must still read as
 * before.
 */
#include <gtest/gtest.h>

#include "conversations_fixture.h"
#include "features/conversations/domain/thread_reducer.h"

namespace vemba::conversations_test {
namespace {

// Keeps the list's order, so comparing the result checks positions as well as which messages are
// present.
QStringList messageIds(const MessageList& list) {
  QStringList ids;
  for (const Message& m : list) ids.append(m.id);
  return ids;
}

// An unconfirmed message whose id the tables expect as "local:" plus the client id, so "k" gives
// "local:k". Its text is "hi" in every case.
Message local(const QString& clientId, int seconds) {
  Message m = Message::optimistic(clientId, QStringLiteral("c1"), QStringLiteral("hi"));
  // Overwrites the creation time so that the sort position depends on the case alone and not on
  // when the test runs.
  m.createdAt = at(seconds);
  return m;
}

// The rows pin three rules of merge. The current text survives only when the fetched text is a
// prefix of it: "Hello" stays against "Hel" but gives way to "Hi". A local message disappears once
// a fetched one carries its client id. What remains is sorted by time, and on a tie the fetched
// message comes first, so F precedes K when both are at second 2.
TEST(ThreadReducerMerge, Table) {
  struct Case {
    const char* name;
    MessageList current;
    MessageList fetched;
    QStringList ids;
    QStringList texts;
  };
  const std::vector<Case> cases{
      {"a streamed-further text is kept", {message("A", "Hello", 1)}, {message("A", "Hel", 1)}, {"A"}, {"Hello"}},
      {"a text that is not a prefix is replaced", {message("A", "Hello", 1)}, {message("A", "Hi", 1)}, {"A"}, {"Hi"}},
      {"the same text: the fetched copy", {message("A", "Hello", 1)}, {message("A", "Hello", 1)}, {"A"}, {"Hello"}},
      {"a confirmed optimistic message goes",
       {local("k", 5)},
       {message("S", "hi", 4, QStringLiteral("k"))},
       {"S"},
       {"hi"}},
      {"another client id: both, by time",
       {local("k", 5)},
       {message("S", "x", 4, QStringLiteral("j"))},
       {"S", "local:k"},
       {"x", "hi"}},
      {"an older current message is sorted into place",
       {message("old", "o", 1), message("B", "b", 3)},
       {message("A", "a", 2), message("B", "b", 3)},
       {"old", "A", "B"},
       {"o", "a", "b"}},
      {"equal times: fetched first", {message("K", "k", 2)}, {message("F", "f", 2)}, {"F", "K"}, {"f", "k"}},
      {"unsorted input still sorts stably",
       {message("K2", "k", 9), message("K1", "k", 1)},
       {message("F", "f", 5)},
       {"K1", "F", "K2"},
       {"k", "f", "k"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessageList merged = ThreadReducer::merge(c.current, c.fetched);
    EXPECT_EQ(messageIds(merged), c.ids);
    // Ids alone can't tell which copy of a message won, because both copies of "A" share one id;
    // the texts decide that.
    QStringList texts;
    for (const Message& m : merged) texts.append(m.text);
    EXPECT_EQ(texts, c.texts);
  }
}

// Unlike merge, upsert does not sort. A match by id, or by client id, takes over the existing
// slot, and anything else goes to the end: Z at second 0 lands after B at second 9.
TEST(ThreadReducerUpsert, Table) {
  const MessageList list{message("A", "a", 1), local("k", 5), message("B", "b", 9)};
  struct Case {
    const char* name;
    Message incoming;
    QStringList ids;
  };
  const std::vector<Case> cases{
      {"same id replaced in place", message("A", "a2", 1), {"A", "local:k", "B"}},
      {"client id takes the optimistic place", message("S", "hi", 6, QStringLiteral("k")), {"A", "S", "B"}},
      {"a new older message is appended last", message("Z", "z", 0), {"A", "local:k", "B", "Z"}},
      {"an unknown client id is appended", message("S", "hi", 6, QStringLiteral("j")), {"A", "local:k", "B", "S"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(messageIds(ThreadReducer::upsert(list, c.incoming)), c.ids);
  }
  EXPECT_EQ(messageIds(list), (QStringList{"A", "local:k", "B"}));  // the input is untouched
}

TEST(ThreadReducerConversations, UpsertKeepsOneCopyNewestFirst) {
  auto conv = [](const char* id, int updated) { return Conversation::fromJson(conversationJson("idle", id, updated)); };
  // Starts with two copies of "b", so the upsert has to drop both stale ones, not just the first
  // match. The new "b" at 9 then stands ahead of "a" at 5, leaving two entries.
  QList<Conversation> list{conv("a", 5), conv("b", 3), conv("b", 2)};
  QList<Conversation> out = ThreadReducer::upsertConversation(list, conv("b", 9));
  // Stops the test on a wrong size, since the next line indexes into the list.
  ASSERT_EQ(out.size(), 2);
  EXPECT_EQ(out[0].id, QStringLiteral("b"));
  EXPECT_EQ(ThreadReducer::removeConversation(out, QStringLiteral("b")).size(), 1);
}

// The conversation defaults to c1, the one the tests apply events to. Pass std::nullopt for an
// envelope that names no conversation.
ThreadEvent event(const char* type, Json data, std::optional<QString> conversation = QStringLiteral("c1")) {
  return ThreadEvent{QString::fromLatin1(type), std::move(conversation), std::move(data)};
}

TEST(ThreadReducerEvents, NothingChangedGivesTheSameList) {
  FakeClock clock;
  const MessageList list{message("A", "Hello", 1)};
  // Each event is a no-op for a different reason. The "message.created" row has a matching
  // envelope but a record belonging to c2, so the envelope check alone is not enough. The empty
  // delta is ignored only because it lacks "reset"; with it, the text would be replaced.
  const std::vector<std::pair<const char*, ThreadEvent>> cases{
      {"another conversation", event("message.delta", {{"id", "A"}, {"delta", "x"}}, QStringLiteral("c2"))},
      {"an empty id", event("message.delta", {{"id", ""}, {"delta", "x"}})},
      {"empty text without reset", event("message.delta", {{"id", "A"}, {"delta", ""}})},
      {"a record of another conversation", event("message.created", {{"id", "B"}, {"conversationId", "c2"}})},
      {"an unchanged update", event("message.updated", messageJson("A", "Hello", 1))},
      {"an unknown type", event("task.updated", {{"id", "A"}})},
  };
  for (const auto& [name, e] : cases) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(ThreadReducer::applyEvent(list, e, QStringLiteral("c1")).sameAs(list));
  }
}

TEST(ThreadReducerEvents, DeltasGrowResetOrCreate) {
  // The clock is not passed to the reducer, yet the created message's time is compared with it
  // below, so it must exist before applyEvent runs.
  FakeClock clock;
  const MessageList list{message("A", "Hel", 1)};
  MessageList grown =
      ThreadReducer::applyEvent(list, event("message.delta", {{"id", "A"}, {"delta", "lo"}}), QStringLiteral("c1"));
  // A plain delta is appended, "Hel" + "lo", and the source list still holds "Hel" afterwards.
  EXPECT_EQ(grown.at(0).text, QStringLiteral("Hello"));
  EXPECT_EQ(list.at(0).text, QStringLiteral("Hel"));
  MessageList reset = ThreadReducer::applyEvent(
      grown, event("message.delta", {{"id", "A"}, {"delta", "Hi"}, {"reset", true}}), QStringLiteral("c1"));
  // With reset the delta replaces the text, giving "Hi" and not "HelloHi".
  EXPECT_EQ(reset.at(0).text, QStringLiteral("Hi"));
  // An envelope without a conversation is still checked inside; a new id with reset and no text
  // starts an empty assistant message.
  MessageList created = ThreadReducer::applyEvent(
      list, event("message.delta", {{"id", "N"}, {"delta", ""}, {"reset", true}}, std::nullopt), QStringLiteral("c1"));
  ASSERT_EQ(created.size(), 2);
  EXPECT_EQ(created.at(1).role, MessageRole::assistant);
  EXPECT_EQ(created.at(1).text, QString());
  EXPECT_EQ(created.at(1).conversationId, QStringLiteral("c1"));
  EXPECT_EQ(created.at(1).createdAt, clock.now().toUTC());
}

// A created record can carry less text than has already streamed in. The prefix rule of merge
// applies: "Hello" begins "Hello world", so the longer text stays, while "Bye" does not and
// replaces it.
TEST(ThreadReducerEvents, CreatedKeepsALongerStreamedTextOnlyWhenItIsAPrefix) {
  const MessageList list{message("A", "Hello world", 1)};
  EXPECT_EQ(
      ThreadReducer::applyEvent(list, event("message.created", messageJson("A", "Hello", 1)), QStringLiteral("c1"))
          .at(0)
          .text,
      QStringLiteral("Hello world"));
  EXPECT_EQ(ThreadReducer::applyEvent(list, event("message.created", messageJson("A", "Bye", 1)), QStringLiteral("c1"))
                .at(0)
                .text,
            QStringLiteral("Bye"));
  // An update always takes the record's text.
  EXPECT_EQ(
      ThreadReducer::applyEvent(list, event("message.updated", messageJson("A", "Hello", 1)), QStringLiteral("c1"))
          .at(0)
          .text,
      QStringLiteral("Hello"));
}

// Replaces the same message twice in a chain, then reads all three lists. Each must keep its own
// text ("b", "bb", "bbb") even where storage is shared, and lookup by id must still find position
// 1.
TEST(MessageListStorage, StreamedPiecesShareTheStorageAndKeepTheIndex) {
  MessageList list{message("A", "a", 1), message("B", "b", 2)};
  MessageList once = list.replaced(1, message("B", "bb", 2));
  MessageList twice = once.replaced(1, message("B", "bbb", 2));
  EXPECT_EQ(twice.at(1).text, QStringLiteral("bbb"));
  EXPECT_EQ(once.at(1).text, QStringLiteral("bb"));
  EXPECT_EQ(list.at(1).text, QStringLiteral("b"));
  EXPECT_EQ(twice.indexOf(QStringLiteral("B")), 1);
  // Another position, or another id, makes a list of its own.
  MessageList other = twice.replaced(0, message("Z", "z", 1));
  EXPECT_EQ(messageIds(other), (QStringList{"Z", "B"}));
  // A list split off at another position must carry over the latest streamed text, not the "b" the
  // chain began with.
  EXPECT_EQ(other.at(1).text, QStringLiteral("bbb"));
  EXPECT_EQ(other.indexOf(QStringLiteral("A")), -1);
  // Equality goes by content: a freshly built list equals one reached through replacements, and a
  // differing text alone makes two lists unequal.
  EXPECT_EQ(twice, MessageList({message("A", "a", 1), message("B", "bbb", 2)}));
  EXPECT_NE(twice, once);
}

}  // namespace
}  // namespace vemba::conversations_test
