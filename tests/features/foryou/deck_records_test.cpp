/*
 * Feeds hand-written JSON to the For You records and checks what survives. A malformed optional
 * part is dropped or defaulted, while a record that lacks something it needs reads as nullopt. The
 * tests are largely tables that pair an input with its expected value, so a new rule can often be
 * covered by one more row. The meeting and deck place tests go beyond parsing and check rules that
 * combine a record with a fixed time or a list of ids. No state is shared between tests.
 */
#include <gtest/gtest.h>

#include "core/utils/json_helpers.h"
#include "features/conversations/domain/message_card.h"
#include "features/foryou/domain/foryou_deck.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;

// A null tier leaves the key out altogether, so a card without a tier is tested as a missing field
// and not as an explicit null.
Json card(const char* id, const char* category = "other", Json tier = Json()) {
  Json c{{"id", id}, {"title", std::string("Card ") + id}, {"category", category}};
  if (!tier.is_null()) c["tier"] = tier;
  return c;
}

QStringList idsOf(const QList<ForYouCard>& cards) {
  QStringList ids;
  for (const ForYouCard& c : cards) ids.append(c.id);
  return ids;
}

TEST(ForYouDeckRecord, CardsRefreshingAndPills) {
  for (const Json& body : {Json(), Json::array(), Json{{"cards", "x"}}, Json::object()}) {
    ForYouDeck deck = ForYouDeck::fromJson(body);
    EXPECT_TRUE(deck.cards.isEmpty());
    EXPECT_FALSE(deck.refreshing);
    EXPECT_EQ(deck.pills, std::nullopt) << body.dump();
  }
  const Json chat{{"type", "chat"}, {"text", "Plan"}};
  // The middle card has no title and the second pill is a bare string. Each is dropped alone, so a
  // and b keep their order and one pill remains.
  ForYouDeck deck = ForYouDeck::fromJson({{"cards", {card("a"), {{"id", "bad"}}, card("b")}},
                                          {"refreshing", true},
                                          {"pills", {{{"id", "p"}, {"label", "Plan"}, {"action", chat}}, "x"}}});
  EXPECT_EQ(idsOf(deck.cards), (QStringList{"a", "b"}));
  EXPECT_TRUE(deck.refreshing);
  ASSERT_TRUE(deck.pills);
  EXPECT_EQ(deck.pills->size(), 1);
  // An empty pill list and a missing one are different answers, an empty list and nullopt, and
  // equality must keep them apart.
  EXPECT_EQ(ForYouDeck::fromJson({{"pills", Json::array()}}).pills, QList<HomePill>());
  EXPECT_NE(ForYouDeck::fromJson({{"pills", Json::array()}}), ForYouDeck::fromJson(Json::object()));
  ForYouDeck copy = deck.copyWith(QList<ForYouCard>{}, false);
  EXPECT_EQ(copy.pills, deck.pills);
  EXPECT_TRUE(copy.cards.isEmpty());
}

// Inbox cards are collected at the place of the first of them and ordered by tier, while the other
// cards keep their order around the group. Equal tiers stay as they came, so the sort has to be
// stable.
TEST(ForYouDeckRecord, InboxCardsGroupByTierWhereTheFirstStands) {
  struct Case {
    Json cards;
    QStringList order;
  };
  // In the first row the group starts at B's place: D and F (needs_ok) lead in their given order,
  // then B (suggest), then E without a tier, and C follows the group. The second row puts ask
  // before done, which moves D ahead of A. The last row puts doing before done, so C passes B.
  const std::vector<Case> cases{
      {{card("A", "mail"), card("B", "inbox", "suggest"), card("C"), card("D", "inbox", "needs_ok"), card("E", "inbox"),
        card("F", "inbox", "needs_ok")},
       {"A", "D", "F", "B", "E", "C"}},
      {{card("A", "inbox", "done"), card("B"), card("C"), card("D", "inbox", "ask")}, {"D", "A", "B", "C"}},
      {{card("A"), card("B")}, {"A", "B"}},
      {{card("A", "Inbox", "ask"), card("B", "inbox", "done"), card("C", "inbox", "doing")}, {"A", "C", "B"}},
  };
  for (const Case& c : cases) EXPECT_EQ(idsOf(ForYouDeck::fromJson({{"cards", c.cards}}).cards), c.order);
}

TEST(HomePillRecord, ActionsImagesAndLife) {
  struct Case {
    Json action;
    std::optional<HomePillAction> read;
  };
  // The type is trimmed but its case counts, so " card " reads and "Chat" does not. Chat text must
  // not be blank once trimmed, a card action needs both cardId and action, and a bare string is no
  // action.
  const std::vector<Case> actions{
      {{{"type", "chat"}, {"text", " Plan "}}, HomePillChat{"Plan"}},
      {{{"type", "chat"}, {"text", "  "}}, std::nullopt},
      {{{"type", "Chat"}, {"text", "Plan"}}, std::nullopt},
      {{{"type", " card "}, {"cardId", "c1"}, {"action", "a1"}}, HomePillCard{"c1", "a1"}},
      {{{"type", "card"}, {"cardId", "c1"}}, std::nullopt},
      {{{"type", "open"}, {"screen", "apps"}}, HomePillOpen{"apps"}},
      {"chat", std::nullopt},
  };
  for (const Case& c : actions) EXPECT_EQ(HomePill::tryParseAction(c.action), c.read) << c.action.dump();

  struct Image {
    Json json;
    std::optional<HomePillImage> image;
  };
  // The url is trimmed and must name one file directly below /v1/pill-art/; a further slash, an
  // empty name, a name starting with two dots or a full address is refused. Only the boolean true
  // turns tint on: the text "true" leaves it off but keeps the image.
  const std::vector<Image> images{
      {{{"url", " /v1/pill-art/cab-2.png "}, {"tint", true}}, HomePillImage{"/v1/pill-art/cab-2.png", true}},
      {{{"url", "/v1/pill-art/cab.png"}, {"tint", "true"}}, HomePillImage{"/v1/pill-art/cab.png", false}},
      {{{"url", "/v1/pill-art/..cab.png"}}, std::nullopt},
      {{{"url", "/v1/pill-art/a/b.png"}}, std::nullopt},
      {{{"url", "/v1/pill-art/"}}, std::nullopt},
      {{{"url", "https://x/v1/pill-art/a.png"}}, std::nullopt},
  };
  for (const Image& c : images) EXPECT_EQ(HomePillImage::tryParse(c.json), c.image) << c.json.dump();

  const Json chat{{"type", "chat"}, {"text", "Plan"}};
  auto pill = HomePill::tryParse({{"id", " p1 "},
                                  {"label", " Plan "},
                                  {"action", chat},
                                  {"image", {{"url", "/v1/pill-art/../x"}}},
                                  {"app", "  "},
                                  {"expiresAt", "2025-06-11T08:00:00Z"}});
  ASSERT_TRUE(pill);
  EXPECT_EQ(pill->id, QStringLiteral("p1"));
  EXPECT_EQ(pill->image, std::nullopt);  // the pill stays without its image
  EXPECT_EQ(pill->app, std::nullopt);
  const QDateTime expiry(QDate(2025, 6, 11), QTime(8, 0), Qt::UTC);
  // Expiry is exclusive: the pill is dead at the very millisecond of expiresAt and live one
  // millisecond before.
  EXPECT_FALSE(pill->isLiveAt(expiry));
  EXPECT_TRUE(pill->isLiveAt(expiry.addMSecs(-1)));
  EXPECT_FALSE(HomePill::tryParse({{"id", "p"}, {"label", " "}, {"action", chat}}));
  EXPECT_FALSE(HomePill::tryParse({{"id", "p"}, {"label", "L"}, {"action", {{"type", "chat"}}}}));
}

TEST(ForYouOutcomeRecord, EveryKind) {
  const Json good{{"id", "c2"}, {"title", "New"}};
  // Must parse even without seconds and state, because the table below dereferences
  // PendingSend::parse(send) while it is being built.
  const Json send{{"id", "s1"}, {"at", "2025-06-11T08:00:00Z"}};
  const Json need{{"accountId", "acc"}, {"app", "gmail"}};
  struct Case {
    Json json;
    std::optional<ForYouOutcome> outcome;
  };
  // Flags count only as real booleans, so stays given as "true" reads as false. Dismissed keeps
  // its words with their spaces, while the kind other trims them. Updated, answered and refreshed
  // all become ForYouAnswered, but refreshed with neither a card nor non-blank words is no
  // outcome. Connect needs both accountId and app, and its use list loses the entry with an empty
  // address and the bare string.
  const std::vector<Case> cases{
      {{{"kind", "task"}, {"conversationId", ""}}, std::nullopt},
      {{{"kind", "task"}, {"conversationId", "c9"}, {"stays", "true"}, {"atStart", true}}, ForYouTask{"c9", false, true}},
      {{{"kind", "task"}, {"conversationId", "c9"}, {"stays", true}}, ForYouTask{"c9", true, false}},
      {{{"kind", "open"}, {"url", ""}}, std::nullopt},
      {{{"kind", "open"}, {"url", "https://x"}, {"app", " gmail "}}, ForYouOpen{"https://x", QStringLiteral(" gmail ")}},
      {{{"kind", "dismissed"}, {"said", " Gone "}}, ForYouDismissed{QStringLiteral(" Gone ")}},
      {{{"kind", "snoozed"}}, ForYouSnoozed{}},
      {{{"kind", "sending"}}, std::nullopt},
      {{{"kind", "sending"}, {"send", send}}, ForYouSending{*PendingSend::parse(send)}},
      {{{"kind", "updated"}}, ForYouAnswered{std::nullopt, std::nullopt}},
      {{{"kind", "answered"}, {"card", good}, {"said", "Done"}},
       ForYouAnswered{ForYouCard::tryParse(good), QStringLiteral("Done")}},
      {{{"kind", "refreshed"}, {"said", "  "}}, std::nullopt},
      {{{"kind", "refreshed"}, {"said", "  "}, {"card", good}}, ForYouAnswered{ForYouCard::tryParse(good), std::nullopt}},
      {{{"kind", "other"}, {"said", " Noted "}}, ForYouSaid{"Noted"}},
      {{{"kind", "connect"}, {"need", {{"accountId", "acc"}}}}, std::nullopt},
      {{{"kind", "connect"},
        {"need", need},
        {"use", {{{"accountId", "a1"}, {"address", "a@x"}}, {{"accountId", "a2"}, {"address", ""}}, "x"}}},
       ForYouConnect{"", "", "acc", "gmail", "", {ConnectChoice{"a1", "a@x"}}, "Connect ", "Not now"}},
      {Json::array(), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(foryou::parseOutcome(c.json), c.outcome) << c.json.dump();
}

TEST(PendingSendRecord, ReadsWritesAndDropsAMistypedCountdown) {
  struct Case {
    Json json;
    bool reads;
    int seconds;
    QString doing;
    SendState state;
  };
  const Json at = "2025-06-11T08:00:00Z";
  // A fraction is cut, not rounded, so 12.9 gives 12, and a null countdown counts as 0. Text or a
  // boolean in seconds refuses the whole send. A missing doing is built from to, giving "Sending
  // to Mum", but an empty one that was sent stays empty. The state queued falls back to waiting.
  const std::vector<Case> cases{
      {{{"id", "s"}, {"at", at}, {"seconds", 12.9}, {"to", "Mum"}, {"state", "queued"}}, true, 12, "Sending to Mum",
       SendState::waiting},
      {{{"id", "s"}, {"at", at}, {"seconds", Json()}, {"doing", ""}, {"state", "sent"}}, true, 0, "", SendState::sent},
      {{{"id", "s"}, {"at", at}, {"seconds", "5"}}, false, 0, {}, {}},
      {{{"id", "s"}, {"at", at}, {"seconds", true}}, false, 0, {}, {}},
      {{{"id", ""}, {"at", at}}, false, 0, {}, {}},
      {{{"id", "s"}, {"at", "later"}}, false, 0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json.dump());
    std::optional<PendingSend> send;
    ASSERT_NO_THROW(send = PendingSend::parse(c.json));
    ASSERT_EQ(static_cast<bool>(send), c.reads);
    if (!send) continue;
    EXPECT_EQ(send->seconds, c.seconds);
    EXPECT_EQ(send->doing, c.doing);
    EXPECT_EQ(send->state, c.state);
    EXPECT_EQ(PendingSend::parse(send->toJson()), send);
  }
  // A bad countdown costs the send only: the card and its outcome read without it.
  const Json bad{{"id", "s"}, {"at", at}, {"seconds", "5"}};
  EXPECT_EQ(foryou::parseOutcome({{"kind", "sending"}, {"send", bad}}), std::nullopt);
  auto messageCard = MessageCard::fromJson({{"kind", "send"}, {"title", "Text Mum"}, {"send", bad}});
  EXPECT_EQ(messageCard.title, QStringLiteral("Text Mum"));
  EXPECT_FALSE(messageCard.send);
}

// Keys in extra replace the defaults, which is how a test turns the kind into meeting_invite. The
// result is dereferenced unchecked, so id and title must stay valid.
ForYouCard meeting(Json extra) {
  Json c{{"id", "m"}, {"title", "Standup"}, {"kind", "meetings"}};
  for (auto it = extra.begin(); it != extra.end(); ++it) c[it.key()] = it.value();
  return *ForYouCard::tryParse(c);
}

TEST(MeetingRules, PhaseStatusAndActions) {
  const QDateTime now(QDate(2025, 6, 11), QTime(8, 0), Qt::UTC);
  auto after = [&](std::chrono::milliseconds d) { return iso(now.addMSecs(d.count())).toStdString(); };
  struct Case {
    const char* what;
    Json extra;
    MeetingPhase phase;
    std::optional<QString> status;
  };
  // Soon begins at 15 minutes inclusive: 900 s is soon, 901 s is later. Minutes round up, so 620 s
  // (10.33 min) shows 11 and 30 s shows 1, while 29.9 s is "Starting now". Without an end a
  // meeting is still live an hour in, but an end equal to now already means over. The label
  // Declined ends an invite, not an ordinary meeting.
  const std::vector<Case> cases{
      {"in 10 min 20 s", {{"startsAt", after(620s)}}, MeetingPhase::soon, QStringLiteral("Starts in 11 min")},
      {"in exactly 15 min", {{"startsAt", after(900s)}}, MeetingPhase::soon, QStringLiteral("Starts in 15 min")},
      {"in 15 min 1 s", {{"startsAt", after(901s)}}, MeetingPhase::later, std::nullopt},
      {"in 29.9 s", {{"startsAt", after(29900ms)}}, MeetingPhase::soon, QStringLiteral("Starting now")},
      {"in 30 s", {{"startsAt", after(30s)}}, MeetingPhase::soon, QStringLiteral("Starts in 1 min")},
      {"no start", Json::object(), MeetingPhase::later, std::nullopt},
      {"started, no end", {{"startsAt", after(-3600s)}}, MeetingPhase::live, QStringLiteral("In progress")},
      {"ended", {{"startsAt", after(-3600s)}, {"endsAt", after(0s)}}, MeetingPhase::over, std::nullopt},
      {"expired", {{"startsAt", after(-60s)}, {"expiresAt", after(-1s)}}, MeetingPhase::over, std::nullopt},
      {"declined invite",
       {{"kind", "meeting_invite"}, {"label", "Declined"}, {"startsAt", after(3600s)}},
       MeetingPhase::over,
       std::nullopt},
      {"declined label on a non-invite", {{"label", "Declined"}, {"startsAt", after(3600s)}}, MeetingPhase::later, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ForYouCard m = meeting(c.extra);
    EXPECT_EQ(MeetingCard::phaseAt(m, now), c.phase);
    EXPECT_EQ(MeetingCard::statusAt(m, now), c.status);
  }
  // A live meeting loses its snooze-style action and keeps the other two in order. Seen 3600 s
  // earlier, the start is still 3540 s, or 59 min, ahead and all three are offered.
  ForYouCard live = meeting({{"startsAt", after(-60s)},
                             {"actions",
                              {{{"id", "join"}, {"label", "Join"}, {"style", "link"}},
                               {{"id", "snooze"}, {"label", "Later"}, {"style", "snooze"}},
                               {{"id", "dismiss"}, {"label", "Hide"}, {"style", "dismiss"}}}}});
  QStringList ids;
  for (const ForYouAction& a : MeetingCard::actionsAt(live, now)) ids.append(a.id);
  EXPECT_EQ(ids, (QStringList{"join", "dismiss"}));
  EXPECT_EQ(MeetingCard::actionsAt(live, now.addSecs(-3600)).size(), 3);

  // The blank Agenda fact is passed over for the second one, Plans. Neither Agenda fact counts as
  // a row, which leaves only Where.
  ForYouCard invite = meeting({{"kind", "meeting_invite"},
                               {"label", "Accepted"},
                               {"facts",
                                {{{"label", "Agenda"}, {"value", "  "}},
                                 {{"label", "Where"}, {"value", "Room 2"}},
                                 {{"label", "Agenda"}, {"value", "Plans"}}}}});
  EXPECT_EQ(MeetingCard::inviteAnswer(invite), QStringLiteral("Accepted"));
  EXPECT_EQ(MeetingCard::inviteAgenda(invite), QStringLiteral("Plans"));
  EXPECT_EQ(MeetingCard::inviteRows(invite).size(), 1);
  EXPECT_EQ(MeetingCard::inviteAnswer(meeting({{"label", "Accepted"}})), std::nullopt);
}

TEST(HomeDeckPlaceRecord, IndexInAndEquality) {
  const QStringList ids{"a", "b", "c"};
  struct Case {
    HomeDeckPlace place;
    QStringList ids;
    int index;
  };
  // A known id wins over the stored index: b is found at 1 although 0 was stored. Without a match
  // the index is clamped into the list, so 7 becomes 2 and -2 becomes 0; an empty list gives 0.
  const std::vector<Case> cases{
      {{QStringLiteral("b"), 0, false}, ids, 1},  {{QStringLiteral("gone"), 7, false}, ids, 2},
      {{std::nullopt, -2, false}, ids, 0},        {{QStringLiteral("a"), 2, true}, {}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.place.indexIn(c.ids), c.index);
  const HomeDeckPlace a{QStringLiteral("a"), 1, true};
  EXPECT_EQ(a, (HomeDeckPlace{QStringLiteral("a"), 1, true}));
  EXPECT_EQ(qHash(a), qHash(HomeDeckPlace{QStringLiteral("a"), 1, true}));
  EXPECT_NE(a, (HomeDeckPlace{QStringLiteral("a"), 1, false}));
}

}  // namespace
}  // namespace vemba
