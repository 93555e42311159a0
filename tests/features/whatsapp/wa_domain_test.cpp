/*
 * Checks the WhatsApp feature's plain rules without a server or widgets: how JSON from the service
 * is read, how numbers and countdowns are worded, which followed chats make room for new ones, and
 * how picks are toggled and merged. The helpers build chats whose name is their key, so results
 * can be compared by key. The planning and picking functions take their whole input as arguments
 * and return a new value, so a test passes one call's result, such as the set from swapIn, into
 * the next.
 */
#include <gtest/gtest.h>

#include "features/whatsapp/data/whatsapp_link_api.h"
#include "features/whatsapp/domain/chat_picker_state.h"
#include "features/whatsapp/domain/new_chats_plan.h"
#include "features/whatsapp/domain/wa_link.h"
#include "support/fake_clock.h"

namespace vemba {
namespace {

// The kind is not set, so the tests count on a default WaChat being a contact; group() changes
// just that.
WaChat contact(const QString& key, bool cook = false) {
  WaChat c;
  c.chatKey = key;
  c.name = key;
  c.cook = cook;
  return c;
}

WaChat group(const QString& key) {
  WaChat g = contact(key);
  g.kind = WaChatKind::group;
  return g;
}

// Keys count from 1 while the list counts from 0, so followed[2] is c3. The list's order stands
// for the order of following.
QList<WaChat> contacts(int n, const char* prefix = "c") {
  QList<WaChat> out;
  for (int i = 1; i <= n; ++i) out.append(contact(QString::fromLatin1(prefix) + QString::number(i)));
  return out;
}

QSet<QString> keys(std::initializer_list<const char*> list) {
  QSet<QString> out;
  for (const char* k : list) out.insert(QString::fromLatin1(k));
  return out;
}

TEST(WaLinkReading, OddFieldsReadAsTheWireRulesSay) {
  struct Case {
    const char* json;
    WaLinkStatus status;
    int maxContacts;
    int maxGroups;
    std::optional<int> picked;  // none: absent
  };
  // Missing caps fall back to 10 contacts and 5 groups, and a cap sent as the text "12" is read as
  // 12. Status names must match in case, so "LOGGED_OUT" reads as unlinked. A picked field that is
  // not a list counts as absent, an empty list as zero picks, and the stray 3 inside a list is
  // skipped, leaving 1.
  const Case cases[] = {
      {R"({"status":"connected","maxContacts":"12","picked":[]})", WaLinkStatus::connected, 12, 5, 0},
      {R"({"status":"LOGGED_OUT","maxGroups":3})", WaLinkStatus::unlinked, 10, 3, std::nullopt},
      {R"({"maxContacts":7,"picked":{"a":1}})", WaLinkStatus::unlinked, 7, 5, std::nullopt},
      {R"({"status":"banned","picked":[{"chatKey":"k"},3]})", WaLinkStatus::banned, 10, 5, 1},
      {R"({"status":"logged_out"})", WaLinkStatus::loggedOut, 10, 5, std::nullopt},
      {R"({"status":7})", WaLinkStatus::unlinked, 10, 5, std::nullopt},
  };
  for (const Case& c : cases) {
    const WhatsAppLink link = WhatsAppLink::fromJson(Json::parse(c.json));
    EXPECT_EQ(link.status, c.status) << c.json;
    EXPECT_EQ(link.maxContacts, c.maxContacts) << c.json;
    EXPECT_EQ(link.maxGroups, c.maxGroups) << c.json;
    // Keeps an absent list apart from an empty one, which a bare size of 0 would not.
    EXPECT_EQ(link.picked ? std::optional<int>(int(link.picked->size())) : std::nullopt, c.picked) << c.json;
  }
  // Logged out with no link time: the code never worked; with one, the account was logged out.
  EXPECT_TRUE(WhatsAppLink::fromJson(Json::parse(R"({"status":"logged_out"})")).codeFailed());
  EXPECT_FALSE(WhatsAppLink::fromJson(Json::parse(R"({"status":"logged_out","linkedAt":"2025-06-01T09:00:00Z"})")).codeFailed());
}

TEST(WaLinkReading, ChatFieldsOfTheWrongTypeReadAsMissing) {
  // Unlike the link's caps, counts sent as text are not converted: memberCount is absent and
  // unread falls to 0. A label that is not known is dropped as well.
  const WaChat odd = WaChat::fromJson(
      Json::parse(R"({"chatKey":"g1","kind":"group","memberCount":"12","unread":"4","label":"Business"})"));
  EXPECT_EQ(odd.kind, WaChatKind::group);
  EXPECT_EQ(odd.memberCount, std::nullopt);
  EXPECT_EQ(odd.unread, 0);
  EXPECT_EQ(odd.label, std::nullopt);
  // "Group" with a capital is not the kind "group", so the chat reads as a contact; 3.9 is cut to
  // 3, not rounded to 4; and "muted" is brought to the spelling "Muted".
  const WaChat fine = WaChat::fromJson(
      Json::parse(R"({"chatKey":"c1","kind":"Group","number":"919812345678","unread":3.9,"label":"muted","cook":true})"));
  EXPECT_EQ(fine.kind, WaChatKind::contact);
  EXPECT_EQ(fine.unread, 3);
  EXPECT_EQ(fine.label, QStringLiteral("Muted"));
  EXPECT_TRUE(fine.cook);
  // What is kept: the flag, not the counts.
  const Json kept = fine.toJson();
  EXPECT_FALSE(kept.contains("unread"));
  EXPECT_FALSE(kept.contains("cook"));
  // Reading the kept form back gives the same label, so keeping and loading a chat does not lose
  // it.
  EXPECT_EQ(WaChat::fromJson(kept).label, QStringLiteral("Muted"));
}

TEST(WaLinkReading, NumbersOfIndiaAreSpacedAndOthersKeptWhole) {
  // Spacing needs both the 91 in front and twelve digits in all: eleven or thirteen digits, or
  // twelve starting with 44, just get the plus sign.
  const std::pair<const char*, const char*> cases[] = {
      {"919812345678", "+91 98123 45678"}, {"91981234567", "+91981234567"}, {"9198123456789", "+9198123456789"},
      {"449812345678", "+449812345678"},   {"", "+"},
  };
  for (const auto& [digits, shown] : cases) EXPECT_EQ(formatWaNumber(QString::fromLatin1(digits)), QString::fromLatin1(shown)) << digits;
}

TEST(WaLinkReading, DetailSaysMembersOrTheNumber) {
  WaChat one = group("g");
  one.memberCount = 1;
  WaChat many = group("g");
  many.memberCount = 38;
  WaChat withNumber = contact("c");
  withNumber.number = QStringLiteral("919812345678");
  // Blanks count as no number, so the detail is empty and not a lone plus sign.
  WaChat blankNumber = contact("c");
  blankNumber.number = QStringLiteral("  ");
  EXPECT_EQ(one.detail(), QStringLiteral("1 member"));
  EXPECT_EQ(many.detail(), QStringLiteral("38 members"));
  EXPECT_EQ(group("g").detail(), QStringLiteral("Group"));
  EXPECT_EQ(withNumber.detail(), QStringLiteral("+91 98123 45678"));
  EXPECT_EQ(contact("c").detail(), QString());
  EXPECT_EQ(blankNumber.detail(), QString());
}

TEST(WaLinkReading, ACodeWithoutExpiryIsExpiredAndTheCountdownNeverGoesBelowNothing) {
  const QDateTime now = FakeClock::defaultStart();
  EXPECT_TRUE(WaPairCode::fromJson(Json::parse(R"({"code":"AB12-CD34"})")).expiredAt(now));
  // 125 seconds ahead is two minutes and five seconds, with the seconds padded to two digits.
  WaPairCode code{QStringLiteral("AB12-CD34"), now.addSecs(125), std::nullopt};
  EXPECT_EQ(code.timeLeftAt(now), QStringLiteral("2:05"));
  // Half a second before the end the code is still good, but the countdown drops the fraction and
  // already says 0:00. Expiry therefore has to be asked of expiredAt, not read from the text.
  EXPECT_FALSE(code.expiredAt(now.addMSecs(124'500)));
  EXPECT_EQ(code.timeLeftAt(now.addMSecs(124'500)), QStringLiteral("0:00"));
  // The moment of expiry itself counts as expired.
  EXPECT_TRUE(code.expiredAt(now.addSecs(125)));
  EXPECT_EQ(code.timeLeftAt(now.addSecs(200)), QStringLiteral("0:00"));
}

TEST(WaLinkReading, ANumberNeedsTenDigitsWhateverSurroundsThem) {
  // The country code counts towards the ten: 91, 981, 234 and 5 make nine digits, and one more
  // completes the number.
  EXPECT_FALSE(waNumberLooksComplete(QStringLiteral("+91 (981) 234-5")));
  EXPECT_TRUE(waNumberLooksComplete(QStringLiteral("+91 (981) 234-56")));
  EXPECT_FALSE(waNumberLooksComplete(QStringLiteral("phone")));
}

TEST(WaLinkApi, PictureAddressesKeepTheKeyInOneSegment) {
  EXPECT_EQ(WhatsAppLinkApi::avatarPath(QStringLiteral("91981@c.us")),
            QStringLiteral("/v1/me/whatsapp/link/chats/91981%40c.us/avatar"));
  EXPECT_EQ(WhatsAppLinkApi::avatarPath(QStringLiteral("a/b")), QStringLiteral("/v1/me/whatsapp/link/chats/a%2Fb/avatar"));
  // An empty key or a dot segment has no address, since a URL path takes "." and ".." as steps and
  // not as names, and escaping leaves dots as they are.
  for (const char* key : {"", ".", ".."}) EXPECT_EQ(WhatsAppLinkApi::avatarPath(QString::fromLatin1(key)), std::nullopt) << key;
}

// The plan for ten followed contacts, c1 followed first, c10 last.
TEST(NewChatsPlan, MakingRoomDropsTheLatestFollowedThatAreNotCookChats) {
  struct Case {
    const char* what;
    QList<WaChat> followed;
    int chosen;
    QSet<QString> drop;
    int count;
  };
  QList<WaChat> cookLast = contacts(10);
  cookLast[9].cook = true;
  QList<WaChat> allCooks;
  for (int i = 1; i <= 10; ++i) allCooks.append(contact(QStringLiteral("c%1").arg(i), true));
  // Worked against the contacts' cap of 10. Full: 10 + 2 - 2 = 10. Above the cap: 12 + 1 - 1 = 12,
  // so one new chat pushes out one old one and the existing excess is left alone. With c10 a cook
  // chat, c9 goes in its place. With nothing but cook chats none can go, and the count rises to
  // 12.
  const Case cases[] = {
      {"full", contacts(10), 2, keys({"c10", "c9"}), 10},
      {"room left", contacts(8), 2, {}, 10},
      {"above the cap", contacts(12), 1, keys({"c12"}), 12},
      {"latest is a cook chat", cookLast, 1, keys({"c9"}), 10},
      {"all cook chats", allCooks, 2, {}, 12},
  };
  const QList<WaChat> fresh = {contact(QStringLiteral("n1")), contact(QStringLiteral("n2"))};
  for (const Case& c : cases) {
    QSet<QString> chosen;
    // Both new chats are always offered to the plan but just the first ones are chosen, so with
    // one chosen, n2 must stay out of what is sent.
    for (int i = 0; i < c.chosen; ++i) chosen.insert(fresh[i].chatKey);
    const NewChatsPlan plan = planNewChats(WaCaps{}, fresh, c.followed, {}, chosen);
    EXPECT_EQ(plan.drop, c.drop) << c.what;
    EXPECT_EQ(plan.countIn(WaTab::contacts), c.count) << c.what;
    EXPECT_EQ(plan.toMakeRoom.isEmpty(), c.drop.isEmpty()) << c.what;
    // What goes out: the kept followed chats in order, then the chosen new ones.
    QStringList sent;
    for (const WaChat& f : c.followed)
      if (!c.drop.contains(f.chatKey)) sent << f.chatKey;
    for (int i = 0; i < c.chosen; ++i) sent << fresh[i].chatKey;
    EXPECT_EQ(plan.toSend, sent) << c.what;
  }
}

TEST(NewChatsPlan, SwappingKeepsTheEarliestDroppedAndLetGoChoicesGoFirst) {
  const QList<WaChat> followed = contacts(10);
  const QList<WaChat> fresh = {contact(QStringLiteral("n1")), contact(QStringLiteral("n2"))};
  const QSet<QString> both = keys({"n1", "n2"});
  NewChatsPlan plan = planNewChats(WaCaps{}, fresh, followed, {}, both);
  ASSERT_EQ(plan.drop, keys({"c10", "c9"}));
  // drop is a set without order; toMakeRoom is the list, and it starts with the latest followed.
  EXPECT_EQ(plan.toMakeRoom.first().chatKey, QStringLiteral("c10"));
  // c3 is let go instead: c9, the earlier followed of the two dropped, is kept.
  const QSet<QString> letGo = swapIn(followed[2], plan.drop, followed);
  plan = planNewChats(WaCaps{}, fresh, followed, letGo, both);
  EXPECT_EQ(plan.drop, keys({"c10", "c3"}));

  // With one new chat, c10 would go; c3 is let go instead. A second new chat then also drops c10, and
  // when it is unticked again the let-go choice is still the one that goes.
  const QSet<QString> one = keys({"n1"});
  plan = planNewChats(WaCaps{}, fresh, followed, {}, one);
  ASSERT_EQ(plan.drop, keys({"c10"}));
  const QSet<QString> c3 = swapIn(followed[2], plan.drop, followed);
  EXPECT_EQ(planNewChats(WaCaps{}, fresh, followed, c3, one).drop, keys({"c3"}));
  // Two places are needed: the let-go c3 gives one, and the latest followed, c10, gives the other.
  EXPECT_EQ(planNewChats(WaCaps{}, fresh, followed, c3, both).drop, keys({"c3", "c10"}));
  // The plan remembers nothing between calls. The unticking is shown by passing the smaller chosen
  // set with the same let-go set, and 10 + 1 - 1 keeps the count at 10.
  plan = planNewChats(WaCaps{}, fresh, followed, c3, one);
  EXPECT_EQ(plan.drop, keys({"c3"}));
  EXPECT_EQ(plan.countIn(WaTab::contacts), 10);
}

TEST(NewChatsPlan, AGroupWithRoomDropsNoContact) {
  // The contacts are at their cap, so a cap shared by both kinds would force a drop here.
  const QList<WaChat> followed = contacts(10) + QList<WaChat>{group(QStringLiteral("g1"))};
  const NewChatsPlan plan = planNewChats(WaCaps{}, {group(QStringLiteral("g2"))}, followed, {}, keys({"g2"}));
  EXPECT_TRUE(plan.drop.isEmpty());
  EXPECT_TRUE(plan.toMakeRoom.isEmpty());
  // countIn takes in the group already followed, addsIn just the new one.
  EXPECT_EQ(plan.countIn(WaTab::groups), 2);
  EXPECT_EQ(plan.addsIn(WaTab::groups), 1);
}

TEST(ChatPickerRules, PickingStopsAtTheCapAndUnpickingNeverDoes) {
  ChatPickerState state;
  state.maxContacts = 2;
  state.picked = contacts(3);  // above the cap, as the service may say
  // None means the pick is refused, which differs from an empty list, the result of unpicking the
  // last chat.
  EXPECT_EQ(toggledPick(state, contact(QStringLiteral("x"))), std::nullopt);
  const std::optional<QList<WaChat>> fewer = toggledPick(state, contact(QStringLiteral("c2")));
  ASSERT_TRUE(fewer);
  EXPECT_EQ(chatKeysOf(*fewer), (QStringList{"c1", "c3"}));
  // The groups' cap is their own.
  EXPECT_TRUE(toggledPick(state, group(QStringLiteral("g1"))));
}

TEST(ChatPickerRules, FollowedFlagsAddOnlyUntouchedChatsAndNothingNewIsNone) {
  WaChat a = contact(QStringLiteral("a")).withSelected(true);
  WaChat b = contact(QStringLiteral("b")).withSelected(true);
  WaChat c = contact(QStringLiteral("c"));
  const QList<WaChat> picked = {a};
  // a is picked already and c carries no flag, so there is nothing to add and the result is none,
  // not an equal list.
  EXPECT_EQ(mergeFollowed(picked, {a, c}, {}), std::nullopt);
  // b is flagged, but it is among the touched keys, so the user's choice stands.
  EXPECT_EQ(mergeFollowed(picked, {b, c}, keys({"b"})), std::nullopt);
  // b comes twice in the page yet is added once, after the chats already picked.
  const std::optional<QList<WaChat>> merged = mergeFollowed(picked, {b, b, c}, {});
  ASSERT_TRUE(merged);
  EXPECT_EQ(chatKeysOf(*merged), (QStringList{"a", "b"}));
}

}  // namespace
}  // namespace vemba
