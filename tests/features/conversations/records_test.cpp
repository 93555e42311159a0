/*
 * Pins how conversation, message and card records are read from JSON and written back, and how a
 * time becomes a day label. Reading is lenient: each odd input goes through fromJson, and the
 * checks show whether a mistyped or missing value falls back to a default, drops one list entry or
 * leaves the field absent. Writing is strict: toJson is compared key by key, order included. The
 * tests share no state, and the table-driven ones run input and expected result pairs through one
 * loop.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "features/conversations/domain/conversation.h"
#include "features/conversations/domain/message.h"
#include "support/fake_clock.h"
#include "support/json_keys.h"

namespace vemba {
namespace {

using test::keysOf;

// The conversation writes its full key list even for sparse input. The expected list is not
// alphabetical, so the comparison also fixes the order in which toJson adds the keys.
TEST(ConversationRecord, ReadsLenientlyAndWritesAllTwelveKeys) {
  struct Case {
    Json json;
    int needsYou;
    std::optional<QString> emoji;
    ConversationStatus status;
  };
  // needsYou is a count that never goes below zero here: -3 gives 0, the string "2" gives 2, 2.9
  // is cut to 2, and a boolean counts as 0. Emoji is trimmed, and blank text becomes no emoji.
  // "Working" with a capital reads as idle, and a root that is an array yields the plain defaults.
  const std::vector<Case> cases{
      {{{"needsYou", -3}}, 0, std::nullopt, ConversationStatus::idle},
      {{{"needsYou", "2"}, {"emoji", "  "}}, 2, std::nullopt, ConversationStatus::idle},
      {{{"needsYou", 2.9}, {"emoji", " 🧳 "}, {"status", "waiting"}},
       2,
       QStringLiteral("🧳"),
       ConversationStatus::waiting},
      {{{"needsYou", true}, {"status", "Working"}}, 0, std::nullopt, ConversationStatus::idle},
      {Json::array(), 0, std::nullopt, ConversationStatus::idle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json.dump());
    Conversation conversation = Conversation::fromJson(c.json);
    EXPECT_EQ(conversation.needsYou, c.needsYou);
    EXPECT_EQ(conversation.emoji, c.emoji);
    EXPECT_EQ(conversation.status, c.status);
  }
  // With no createdAt in the input, the time written is the Unix epoch in UTC with milliseconds,
  // while a missing emoji is written as null instead of being left out.
  Json written = Conversation::fromJson({{"id", "c1"}, {"title", " "}}).toJson();
  EXPECT_EQ(keysOf(written),
            (std::vector<std::string>{"id", "title", "kind", "status", "activity", "lastMessage", "emoji", "category",
                                      "needsYou", "callId", "createdAt", "updatedAt"}));
  EXPECT_TRUE(written["emoji"].is_null());
  EXPECT_EQ(written["createdAt"], "1970-01-01T00:00:00.000Z");
  // Blankness is judged on the trimmed title, but the title itself is not trimmed: " " shows the
  // fallback, while " Trip " keeps its outer spaces.
  EXPECT_EQ(Conversation::fromJson({{"title", " "}}).displayTitle(), QStringLiteral("New chat"));
  EXPECT_EQ(Conversation::fromJson({{"title", " Trip "}}).displayTitle(), QStringLiteral(" Trip "));
}

TEST(MessageRecord, ReadsLenientlyAndWritesMediaOnlyWhenPresent) {
  // Each value here has the wrong form: a capitalised role falls back to system, a string cannot
  // be a card, and a lone media object is not a list, so it gives no media.
  Message m = Message::fromJson({{"id", "m1"}, {"role", "Assistant"}, {"card", "approve?"}, {"media", {{"id", "x"}}}});
  EXPECT_EQ(m.role, MessageRole::system);
  EXPECT_FALSE(m.card);
  EXPECT_TRUE(m.media.isEmpty());
  EXPECT_EQ(m.delivery, Delivery::delivered);
  // The card key is written even though no card was read, whereas media is left out when empty.
  // Delivery is not among the keys, so it does not survive a write.
  EXPECT_EQ(keysOf(m.toJson()), (std::vector<std::string>{"id", "conversationId", "role", "text", "title", "card",
                                                          "clientId", "createdAt"}));

  // Entries are judged one by one: the empty id and the bare 5 are dropped, and "m1" stays with
  // its unreadable width set to 0.
  Message withMedia =
      Message::fromJson({{"media", Json::array({Json{{"id", ""}}, Json{{"id", "m1"}, {"width", "wide"}}, 5})}});
  ASSERT_EQ(withMedia.media.size(), 1);
  EXPECT_EQ(withMedia.media[0].id, QStringLiteral("m1"));
  EXPECT_EQ(withMedia.media[0].width, 0);
  EXPECT_EQ(keysOf(withMedia.toJson()).back(), "media");
  EXPECT_EQ(keysOf(withMedia.toJson()["media"][0]),
            (std::vector<std::string>{"id", "name", "mime", "width", "height", "bytes"}));
}

TEST(MessageCardRecord, LenientReadTable) {
  // Each case carries its own check because the cases look at different fields; name only labels a
  // failure.
  struct Case {
    const char* name;
    Json json;
    std::function<void(const MessageCard&)> check;
  };
  const std::vector<Case> cases{
      {"keepOffer blank falls back to saveOffer",
       {{"keepOffer", {{"site", " "}}}, {"saveOffer", {{"site", "a.com"}}}},
       [](const MessageCard& c) {
         // A blank site counts as no offer, so the second key is consulted. Whichever key was
         // read, the value is written under saveOffer.
         EXPECT_EQ(c.site, QStringLiteral("a.com"));
         EXPECT_EQ(c.toJson()["saveOffer"], (Json{{"site", "a.com"}}));
         EXPECT_FALSE(c.toJson().contains("keepOffer"));
       }},
      {"keepOffer that is not an object gives nothing",
       {{"keepOffer", "a.com"}},
       [](const MessageCard& c) { EXPECT_FALSE(c.site); }},
      {"askAccount writes askUsername",
       {{"askAccount", true}},
       [](const MessageCard& c) {
         EXPECT_TRUE(c.askUsername);
         EXPECT_EQ(c.toJson()["askUsername"], true);
         EXPECT_FALSE(c.toJson().contains("askAccount"));
       }},
      {"an action with a numeric style is dropped",
       {{"actions",
         Json::array({Json{{"label", "Go"}, {"style", 1}}, Json{{"label", "Stop"}, {"style", "danger"}}, "x"})}},
       [](const MessageCard& c) {
         // A wrongly typed style costs the whole action, not just its style. The size check must
         // come first, since it leaves the lambda before actions[0] is touched.
         ASSERT_EQ(c.actions.size(), 1);
         EXPECT_EQ(c.actions[0].label, QStringLiteral("Stop"));
       }},
      {"an account needs both id and address",
       {{"account", {{"id", "1"}, {"address", ""}}}},
       [](const MessageCard& c) {
         EXPECT_FALSE(c.accounts);
         EXPECT_FALSE(c.toJson().contains("account"));
         EXPECT_FALSE(c.toJson().contains("use"));
       }},
      {"use keeps only complete entries, written at the top level",
       {{"use", Json::array({Json{{"id", "a"}, {"address", "x@y"}}, Json{{"id", 2}, {"address", "z"}}})}},
       [](const MessageCard& c) {
         // The second entry is lost because its id is a number. The list lives inside accounts but
         // is written beside the card's other keys.
         ASSERT_TRUE(c.accounts);
         EXPECT_EQ(c.accounts->use.size(), 1);
         EXPECT_EQ(c.toJson()["use"], Json::array({Json{{"id", "a"}, {"address", "x@y"}}}));
       }},
      {"rows that are a string read as none",
       {{"rows", "r"}},
       [](const MessageCard& c) { EXPECT_TRUE(c.rows.isEmpty()); }},
      {"secret false writes no key",
       {{"secret", false}},
       [](const MessageCard& c) { EXPECT_FALSE(c.toJson().contains("secret")); }},
      {"unknown kind and status",
       {{"kind", "Approval"}, {"status", "??"}},
       [](const MessageCard& c) {
         EXPECT_EQ(c.kind, CardKind::question);
         EXPECT_EQ(c.status, CardStatus::expired);
       }},
      {"human_check wire value",
       {{"kind", "human_check"}},
       [](const MessageCard& c) { EXPECT_EQ(c.toJson()["kind"], "human_check"); }},
      {"choices need an option and a photo with an id",
       {{"choices", Json::array({Json{{"option", "Red"}, {"photo", {{"id", "p1"}}}},
                                 Json{{"option", ""}, {"photo", {{"id", "p2"}}}},
                                 Json{{"option", "Blue"}, {"photo", {{"id", ""}}}}})}},
       [](const MessageCard& c) {
         ASSERT_EQ(c.choices.size(), 1);
         EXPECT_EQ(c.choices[0].photo.id, QStringLiteral("p1"));
       }},
      {"opens in app only for a single leading slash",
       {{"url", "//evil.com"}},
       [](const MessageCard& c) { EXPECT_FALSE(c.opensInApp()); }},
  };
  // A failed ASSERT inside a check returns from that lambda only, so the remaining cases still
  // run.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.check(MessageCard::fromJson(c.json));
  }
  // The counterpart of the "//evil.com" case: a URL starting with two slashes names a host, so
  // only the single-slash path counts as in-app.
  EXPECT_TRUE(MessageCard::fromJson({{"url", "/apps/x"}}).opensInApp());
}

TEST(MessageCardRecord, WritesKeysInOrderWithTheirConditions) {
  // The keys are given in exactly the reverse of the expected output order, so a toJson that
  // merely echoed its input order would fail.
  Json full{{"use", Json::array({Json{{"id", "a"}, {"address", "x"}}})},
            {"actions", Json::array({Json{{"label", "Go"}, {"style", "primary"}}})},
            {"send", {{"id", "s1"}, {"at", "2025-06-11T08:00:00Z"}}},
            {"choices", Json::array({Json{{"option", "Red"}, {"photo", {{"id", "p1"}}}}})},
            {"media", Json::array({Json{{"id", "m1"}}})},
            {"payment", {{"site", "shop"}}},
            {"signatureImage", true},
            {"signature", "J"},
            {"hint", "h"},
            {"step", "2"},
            {"rows", Json::array({Json{{"k", "v"}}})},
            {"done", "d"},
            {"look", "l"},
            {"email", true},
            {"alwaysAllows", "a"},
            {"action", {{"label", "Open"}}},
            {"askUsername", true},
            {"keepOffer", {{"site", "s"}}},
            {"secret", true},
            {"taskId", "t"},
            {"url", "u"},
            {"toolkit", "gmail"},
            {"answer", "yes"},
            {"options", Json::array({1, "b"})},
            {"detail", "d"},
            {"title", "T"},
            {"status", "pending"},
            {"kind", "approval"}};
  const Json written = MessageCard::fromJson(full).toJson();
  EXPECT_EQ(keysOf(written),
            (std::vector<std::string>{
                "kind",    "status", "title",     "detail",      "options",   "answer",         "toolkit", "url",
                "taskId",  "secret", "saveOffer", "askUsername", "action",    "alwaysAllows",   "email",   "look",
                "done",    "rows",   "step",      "hint",        "signature", "signatureImage", "payment", "media",
                "choices", "send",   "actions",   "use"}));
  // Options are held as text, so the number 1 comes back as "1".
  EXPECT_EQ(written["options"], Json::array({"1", "b"}));
  // Only a label was supplied, yet all five action keys are written, with kind defaulting to
  // click.
  EXPECT_EQ(keysOf(written["action"]), (std::vector<std::string>{"label", "site", "host", "url", "kind"}));
  EXPECT_EQ(written["action"]["kind"], "click");
  EXPECT_EQ(keysOf(MessageCard::fromJson({}).toJson()), (std::vector<std::string>{"kind", "status", "title"}));
  // What is written reads back the same.
  EXPECT_EQ(MessageCard::fromJson(written), MessageCard::fromJson(full));
}

// Equality skips rows and step: a has a row and step "1", b has no rows and step "2", and they
// still match until the title changes. The read-back comparison in the test above therefore does
// not cover those two fields.
TEST(MessageCardRecord, EqualityIgnoresRowsAndStep) {
  MessageCard a = MessageCard::fromJson({{"title", "T"}, {"rows", Json::array({Json{{"k", 1}}})}, {"step", "1"}});
  MessageCard b = MessageCard::fromJson({{"title", "T"}, {"step", "2"}});
  EXPECT_EQ(a, b);
  b.title = QStringLiteral("U");
  EXPECT_NE(a, b);
}

// A scheduled send whose "seconds" is a string: the send alone is dropped, the card and the message
// that carries it still read.
TEST(MessageCardRecord, AMistypedSendDropsOnlyTheSend) {
  const Json bad{{"id", "m1"},
                 {"role", "card"},
                 {"card",
                  {{"kind", "countdown"},
                   {"title", "Sending soon"},
                   {"send", {{"id", "s1"}, {"at", "2025-06-11T08:00:00Z"}, {"seconds", "30"}}}}}};
  // Declared outside the macro because ASSERT_NO_THROW runs its statement in an inner block, and m
  // is needed afterwards.
  Message m;
  ASSERT_NO_THROW(m = Message::fromJson(bad));
  ASSERT_TRUE(m.card);
  EXPECT_EQ(m.card->title, QStringLiteral("Sending soon"));
  EXPECT_FALSE(m.card->send);
  // A good one reads, with its defaults.
  MessageCard good = MessageCard::fromJson(
      {{"send", {{"id", "s1"}, {"at", "2025-06-11T08:00:00Z"}, {"seconds", 30.7}, {"to", "Ann"}}}});
  ASSERT_TRUE(good.send);
  // Fractions are cut, not rounded: 30.7 gives 30. The doing text was not supplied, so it is built
  // from "to".
  EXPECT_EQ(good.send->seconds, 30);
  EXPECT_EQ(good.send->doing, QStringLiteral("Sending to Ann"));
  EXPECT_EQ(PendingSend::parse(good.send->toJson()), good.send);
}

TEST(RelativeDay, CountsCalendarDays) {
  // relativeDay takes no clock argument, so this object must stay alive during the calls; every
  // label below is counted from its 11 June. One minute past midnight separates calendar days from
  // elapsed hours.
  FakeClock clock(QDateTime(QDate(2025, 6, 11), QTime(0, 1)));  // a Wednesday, local time
  struct Case {
    QDateTime time;
    const char* label;
  };
  // 23:59 on 10 June is two minutes earlier yet already Yesterday. 00:02 on 9 June is 47 hours 59
  // minutes back, a single full 24 hours, but two dates away, hence Monday. A future day reads as
  // Today, six days back still gives a weekday, and ten days back gives a date.
  const std::vector<Case> cases{
      {QDateTime(QDate(2025, 6, 10), QTime(23, 59)), "Yesterday"},
      {QDateTime(QDate(2025, 6, 11), QTime(0, 0)), "Today"},
      {QDateTime(QDate(2025, 6, 12), QTime(9, 0)), "Today"},
      {QDateTime(QDate(2025, 6, 9), QTime(0, 2)), "Monday"},
      {QDateTime(QDate(2025, 6, 5), QTime(12, 0)), "Thursday"},
      {QDateTime(QDate(2025, 6, 1), QTime(12, 0)), "1 Jun"},
      {QDateTime(QDate(2025, 3, 5), QTime(12, 0)), "5 Mar"},
  };
  for (const Case& c : cases) EXPECT_EQ(relativeDay(c.time), QString::fromUtf8(c.label)) << c.label;

  // The caption trims and uppercases the category and takes its day from updatedAt. Without a
  // category the separator goes too, leaving the day alone.
  Conversation travel = Conversation::fromJson({{"category", " travel "}});
  travel.updatedAt = QDateTime(QDate(2025, 6, 10), QTime(9, 0));
  EXPECT_EQ(threadCaption(travel), QStringLiteral("TRAVEL · YESTERDAY"));
  travel.category.reset();
  travel.updatedAt = clock.now();
  EXPECT_EQ(threadCaption(travel), QStringLiteral("TODAY"));
}

}  // namespace
}  // namespace vemba
