/*
 * Checks two functions that read a message list: groupSteps, which turns chosen message indexes
 * into thread items, and runRequestIndex, which finds the user message a run is working on. The
 * two helpers build bare messages, and questionCard builds on said by adding a card. Each test
 * feeds hand-written lists to one function and compares its whole result.
 */
#include <gtest/gtest.h>

#include "features/conversations/domain/thread_items.h"

namespace vemba {
namespace {

Message said(const char* id, MessageRole role, const char* text = "") {
  Message m;
  m.id = QString::fromUtf8(id);
  m.role = role;
  m.text = QString::fromUtf8(text);
  return m;
}

// Without an answer argument the card's answer stays empty, as in the pending cases, where there
// is no text to compare a reply with.
Message questionCard(const char* id, CardStatus status, std::optional<QString> answer = std::nullopt) {
  Message m = said(id, MessageRole::card);
  MessageCard card;
  card.kind = CardKind::question;
  card.status = status;
  card.answer = std::move(answer);
  m.card = card;
  return m;
}

TEST(ThreadItems, ConsecutiveActivitiesFormOneStepsItem) {
  const MessageList messages{said("u", MessageRole::user),     said("a1", MessageRole::activity),
                             said("a2", MessageRole::activity), said("r", MessageRole::assistant),
                             said("a3", MessageRole::activity)};
  const QList<int> all{0, 1, 2, 3, 4};
  const QList<ThreadItem> items = groupSteps(messages, all);
  // Each item is a steps flag and the indexes it covers. Activities 1 and 2 are neighbours and
  // share an item; 4 stands alone because the assistant reply at 3 ends the run.
  const QList<ThreadItem> expected{{false, {0}}, {true, {1, 2}}, {false, {3}}, {true, {4}}};
  EXPECT_EQ(items, expected);
  // Only the listed indexes are grouped, so leaving out the activities gives no steps item.
  EXPECT_EQ(groupSteps(messages, {0, 3}), (QList<ThreadItem>{{false, {0}}, {false, {3}}}));
  EXPECT_TRUE(groupSteps(messages, {}).isEmpty());
}

TEST(ThreadItems, TheRunRequestSkipsAnswersToQuestionCards) {
  struct Case {
    const char* name;
    MessageList messages;
    int index;
  };
  // A reply that matches the card's answer is skipped, padding aside: " Two " matches "Two", so
  // the request is index 0, while "Three" is a request of its own at index 2. After a pending
  // card, the reply with a "local:" id is skipped and the confirmed one is not. The result is -1
  // when the list has no user message.
  const std::vector<Case> cases{
      {"answered card",
       {said("u1", MessageRole::user, "Order biryani"), said("a", MessageRole::activity),
        questionCard("q", CardStatus::answered, QStringLiteral(" Two ")), said("u2", MessageRole::user, "Two")},
       0},
      {"other answer",
       {said("u1", MessageRole::user, "Order biryani"), questionCard("q", CardStatus::answered, QStringLiteral("Two")),
        said("u2", MessageRole::user, "Three")},
       2},
      {"local answer to a pending card",
       {said("u1", MessageRole::user, "Order biryani"), questionCard("q", CardStatus::pending),
        said("local:c1", MessageRole::user, "Two")},
       0},
      {"confirmed answer to a pending card",
       {said("u1", MessageRole::user, "Order biryani"), questionCard("q", CardStatus::pending),
        said("u2", MessageRole::user, "Two")},
       2},
      {"a user message comes first",
       {questionCard("q", CardStatus::answered, QStringLiteral("Two")), said("u1", MessageRole::user, "Two"),
        said("u2", MessageRole::user, "Two")},
       2},
      {"no card before it", {said("r", MessageRole::assistant), said("u1", MessageRole::user, "Hi")}, 1},
      {"no user message", {said("r", MessageRole::assistant)}, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(runRequestIndex(c.messages), c.index) << c.name;
}

}  // namespace
}  // namespace vemba
