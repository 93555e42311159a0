/*
 * Checks that open questions left by phone calls become cards in the For You deck, and that
 * tapping or dismissing such a card posts an answer. The fixture tests script the fake HTTP client
 * first, then listen to the cards provider and move the fake clock on so the loads finish, and
 * only then read. Ids of answered questions go into a shared set that hides their cards, so a test
 * that answers one question twice has to empty the set in between.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "features/calls/pages/call_questions.h"
#include "features/conversations/presentation/conversation_links.h"
#include "features/conversations/presentation/conversations_notifier.h"
#include "features/foryou/presentation/actions/foryou_actions.h"
#include "features/foryou/presentation/card_seen_reporter.h"
#include "features/foryou/presentation/foryou_lead_cards.h"
#include "features/foryou/presentation/foryou_notifier.h"
#include "calls_fixture.h"

namespace vemba::calls_test {
namespace {


Json question(const char* id, QStringList options, bool open = true) {
  // Starting from an explicit array keeps an empty option list a JSON list; a default-made value
  // would be null.
  Json list = Json::array();
  for (const QString& o : options) list.push_back(o.toStdString());
  return Json{{"id", id}, {"open", open}, {"options", list}, {"question", std::string("About ") + id + "?"}};
}

// Chats of calls and their calls over the fixture's FakeHttpClient, with the deck watched as a screen
// watches it.
class CallQuestionsTest : public CallsFixture {
protected:
  CallQuestionsTest()
      : CallsFixture({conversationsUidProvider.overrideWith([](Ref&) { return std::optional<QString>(QStringLiteral("u1")); })}) {
    // The deck's action functions receive only the window and a card, so the container is tied to
    // the window here. Members are built after the base class but before this body, so the window
    // already exists.
    container.attachTo(&window);
    http->on("GET", "/v1/foryou", Reply::json(Json{{"cards", Json::array({{{"id", "f1"}, {"title", "Pay the bill"}}})}}));
    for (const char* id : {"q1", "q2", "q3"})
      http->on("POST", QStringLiteral("/v1/cards/") + id, Reply::json(Json{{"message", Json::object()}}));
  }
  void serveChats(const QList<Json>& chats) {
    Json items = Json::array();
    for (const Json& c : chats) items.push_back(c);
    http->on("GET", "/v1/conversations", Reply::json(Json{{"items", items}}));
  }
  QStringList cardIds() {
    QStringList ids;
    for (const CallQuestionCard& c : container.read(callQuestionCardsProvider)) ids << c.card.id;
    return ids;
  }
  // The subscription is stored in keep so that it outlives this method. Chats and calls must be
  // served before this runs, because the loads happen while the clock moves on by a second.
  void watchCards() {
    keep.push_back(container.listen(callQuestionCardsProvider, [](const auto&) {}));
    clock.advance(1s);
  }

  QWidget window;
};

// Each chat covers one rule: c1 has an open and a closed question, c2 needs nothing from the user,
// c3 has a blank title and c4's call fails to load.
TEST_F(CallQuestionsTest, OpenQuestionsOfCallsThatNeedTheUserBecomeCards) {
  serveChats({CallsBackend::chat("conv-1", "c1", 1), CallsBackend::chat("conv-2", "c2", 0),
              CallsBackend::chat("conv-3", "c3", 2, "   "), CallsBackend::chat("conv-4", "c4", 1)});
  serveCall(callJson("c1", {{"questions", Json::array({question("q1", {"Yes", "No"}), question("q0", {}, false)})}}));
  serveCall(callJson("c2", {{"questions", Json::array({question("q2", {"Yes"})})}}));
  serveCall(callJson("c3", {{"questions", Json::array({question("q3", {})})}}));
  http->on("GET", "/v1/calls/c4", Reply::status(404));
  watchCards();
  EXPECT_EQ(cardIds(), (QStringList{"q1", "q3"})) << "needsYou 0, closed questions and a call that fails add none";
  const QList<CallQuestionCard> cards = container.read(callQuestionCardsProvider);
  EXPECT_EQ(cards[0].card.title, QStringLiteral("Dr. Rao"));
  EXPECT_EQ(cards[0].card.body, QStringLiteral("About q1?"));
  EXPECT_EQ(cards[0].conversationId, QStringLiteral("conv-1"));
  EXPECT_EQ(cards[1].card.title, QStringLiteral("New chat")) << "a blank title";

  // The deck shows them ahead of its own.
  keep.push_back(container.listen(forYouCardsProvider, [](const auto&) {}));
  clock.advance(1s);
  const auto deck = container.read(forYouCardsProvider);
  ASSERT_TRUE(deck);
  QStringList ids;
  for (const ForYouCard& c : *deck) ids << c.id;
  EXPECT_EQ(ids, (QStringList{"q1", "q3", "f1"}));

  // Shown at the front, they are not the server's cards to hear about; its own still are.
  http->on("POST", "/v1/foryou/seen", Reply::json(Json::object()));
  auto seen = container.read(cardSeenReporterProvider);
  // Both cards are shown for the same two seconds, so the difference in reporting comes from the
  // kind of card and not from the time on screen.
  for (const char* id : {"q1", "f1"}) {
    seen->showing(QString::fromLatin1(id), this);
    clock.advance(2s);
  }
  ASSERT_EQ(http->requestsTo("POST", "/v1/foryou/seen").size(), 1);
  EXPECT_EQ(bodyOf(http->requestsTo("POST", "/v1/foryou/seen")[0])["cardIds"], Json::array({"f1"}));

  // Answered here, a question leaves at once.
  container.read(answeredCallQuestionsProvider.notifier())->update([](QSet<QString> s) {
    // No answer is posted here and the served call still has q1 open; the local set alone takes
    // the card away.
    s.insert("q1");
    return s;
  });
  clock.flush();
  EXPECT_EQ(cardIds(), QStringList{"q3"});
}

// A skipping option gets the dismiss style, the first other option is primary, and later ones are
// secondary unless their text equals that first one: in No, Maybe, Maybe both Maybes are primary,
// while Text them after Call back is secondary.
TEST(CallQuestionCardTest, OptionsBecomeActionsBySkipAndOrder) {
  struct Case {
    QStringList options;
    QList<ForYouActionStyle> styles;
  };
  using S = ForYouActionStyle;
  const Case cases[] = {
      {{"Yes", "No", "Not now."}, {S::primary, S::dismiss, S::dismiss}},
      {{"No", "Maybe", "Maybe"}, {S::dismiss, S::primary, S::primary}},
      {{"Call back", "Text them", "Skip"}, {S::primary, S::secondary, S::dismiss}},
      {{}, {}},
  };
  Conversation chat;
  chat.title = QStringLiteral("Trattoria Lume");
  for (const Case& c : cases) {
    const ForYouCard card = callQuestionCard(chat, CallQuestion{QStringLiteral("q"), true, c.options, QStringLiteral("?")});
    QList<S> styles;
    QStringList labels;
    for (const ForYouAction& a : card.actions) {
      styles << a.style;
      labels << a.label;
    }
    EXPECT_EQ(styles, c.styles) << c.options.join(',').toStdString();
    EXPECT_EQ(labels, c.options);
    EXPECT_EQ(card.id, QStringLiteral("q"));
  }
}

TEST_F(CallQuestionsTest, TheDecksTapsAndDismissalsAnswerTheQuestion) {
  serveChats({CallsBackend::chat("conv-1", "c1", 1)});
  serveCall(callJson("c1", {{"questions", Json::array({question("q1", {"Book it", "Wait"}), question("q2", {"Yes", "Not now"}),
                                                       question("q3", {"Yes"})})}}));
  watchCards();
  // Copied once, so the indexes in the table keep pointing at the same cards while answers change
  // what the provider holds.
  const QList<CallQuestionCard> cards = container.read(callQuestionCardsProvider);
  ASSERT_EQ(cards.size(), 3);
  struct Case {
    const char* what;
    int card;
    std::optional<int> action;  // none: dismissed
    const char* answer;
  };
  const Case cases[] = {
      {"an action says its label", 0, 1, "Wait"},
      {"dismissed without a skip option: Skip", 0, std::nullopt, "Skip"},
      {"dismissed: the first dismissing option", 1, std::nullopt, "Not now"},
  };
  for (const Case& c : cases) {
    const ForYouCard card = cards[c.card].card;
    // The first two rows both answer q1, so the check is for one request more than before, not for
    // exactly one.
    const int before = int(http->requestsTo("POST", "/v1/cards/" + card.id).size());
    if (c.action)
      finish(runForYouAction(&window, card, card.actions[*c.action]));
    else
      finish(dismissForYouCard(&window, card));
    const QList<HttpRequest> sent = http->requestsTo("POST", "/v1/cards/" + card.id);
    ASSERT_EQ(sent.size(), before + 1) << c.what;
    EXPECT_EQ(bodyOf(sent.last()), (Json{{"choice", "answer"}, {"answer", c.answer}})) << c.what;
    // Forgets the answer, so that the second row meets q1 unanswered again.
    container.read(answeredCallQuestionsProvider.notifier())->update([](QSet<QString>) { return QSet<QString>(); });
  }
  // This fits the two dismissals, whose answers Skip and Not now count as skipping, and not the
  // first row's Wait.
  EXPECT_EQ(propertiesOf("call_question_answered"), (Json{{"when", "after_call"}, {"skipped", true}}));
  EXPECT_FALSE(events().contains("for_you_card_dismissed")) << "the deck's own reports are not made for them";
}

}  // namespace
}  // namespace vemba::calls_test
