/*
 * Pins the rules that turn served pills, For You cards and known facts into home's suggestion
 * rows, and the rule that picks what a tap on a row does. Small builders make cards and pills, the
 * functions under test return a list, and the checks compare its ids in order before looking at
 * single rows by index. The time and the link table are handed in as arguments, so expiry and
 * routing come out the same on every run. No widget or network call takes part.
 */
#include <gtest/gtest.h>

#include "features/home/domain/home_suggestion.h"

namespace vemba {
namespace {

// A stand-in for the app-link table: a few screens, everything else home.
std::optional<QString> fakeLinks(const QUrl& uri) {
  // Another scheme gives no value, while a vemba link with an unlisted host gives "/". The two
  // results let the route test tell a foreign link from an unknown screen.
  if (uri.scheme() != u"vemba") return std::nullopt;
  const QString screen = uri.host();
  if (screen == u"routines") return QStringLiteral("/routines");
  if (screen == u"discover") return QStringLiteral("/discover");
  if (screen == u"apps" && uri.path() == u"/gmail") return QStringLiteral("/apps/gmail");
  return QStringLiteral("/");
}

// Cards go through tryParse, so a test card has passed the same reading as JSON does. Keys in
// extra are written last and replace the base ones. A failed parse is recorded with its JSON and
// yields a default card, so the test runs on instead of reading an empty optional.
ForYouCard card(const char* id, const char* kind, Json actions = Json::array(), Json extra = Json::object()) {
  Json json{{"id", id}, {"kind", kind}, {"title", "T"}, {"actions", actions}};
  for (auto it = extra.begin(); it != extra.end(); ++it) json[it.key()] = it.value();
  auto read = ForYouCard::tryParse(json);
  EXPECT_TRUE(read) << json.dump();
  return read.value_or(ForYouCard{});
}

// The kind and the action are set independently, so a test can pair a "drafts" kind with a chat
// action and see which of the two a result follows.
HomePill pill(const char* id, HomePillAction action, const char* kind = "chat") {
  HomePill p;
  p.id = QString::fromLatin1(id);
  p.kind = QString::fromLatin1(kind);
  p.label = QStringLiteral("Label ") + p.id;
  p.action = std::move(action);
  return p;
}

// Given in UTC, so it compares with the "Z" times in the cards whatever the machine's zone: 08:00Z
// is one hour past, 09:00Z is exactly now.
const QDateTime kNow(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);

TEST(HomeScreenRoute, OnlyScreensOfTheAppLinkTable) {
  struct Case {
    const char* screen;
    std::optional<QString> route;
  };
  const Case cases[] = {
      {"routines", QStringLiteral("/routines")},
      {"/routines", QStringLiteral("/routines")},
      {"///routines", QStringLiteral("/routines")},
      {"vemba://routines", QStringLiteral("/routines")},
      {"  vemba:///routines ", QStringLiteral("/routines")},
      {"apps/gmail", QStringLiteral("/apps/gmail")},
      {"settings/secret", std::nullopt},  // unknown: resolves to home, refused
      {"", std::nullopt},
      {"vemba://", std::nullopt},
      {"///", std::nullopt},
      {"https://evil.example/x", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(homeScreenRoute(QString::fromUtf8(c.screen), &fakeLinks), c.route) << c.screen;
  // Without a link table there is nothing to resolve against, so even a known screen has no route.
  EXPECT_EQ(homeScreenRoute(QStringLiteral("routines"), nullptr), std::nullopt);
}

TEST(HomePillIcon, KnownNamesAndTheChatBubble) {
  EXPECT_EQ(homePillIcon(QStringLiteral("wallet")), QStringLiteral("account_balance_wallet_outlined"));
  EXPECT_EQ(homePillIcon(QStringLiteral("sparkle")), QStringLiteral("auto_awesome_outlined"));
  // An unknown name and no name at all end at the same bubble, so a pill still gets an icon when
  // its name is not in the table.
  EXPECT_EQ(homePillIcon(QStringLiteral("rocket")), QStringLiteral("chat_bubble_outline_rounded"));
  EXPECT_EQ(homePillIcon(std::nullopt), QStringLiteral("chat_bubble_outline_rounded"));
}

TEST(HomeServedPills, EachActionBecomesItsTapAndDeadPillsDrop) {
  // The two cards offer the same "go" action and differ in expiry alone, so a pill on "old" can
  // drop only because its card is past.
  const QList<ForYouCard> cards{
      card("c1", "tracker", Json::array({{{"id", "go"}, {"label", "Go"}}})),
      card("old", "tracker", Json::array({{{"id", "go"}, {"label", "Go"}}}), {{"expiresAt", "2026-03-01T08:00:00Z"}}),
  };
  HomePill expired = pill("expired", HomePillChat{QStringLiteral("x")});
  expired.expiresAt = kNow;  // expiring exactly now is gone
  // Its kind is "drafts" but its action is a chat. Below, the row is highlighted and still carries
  // the chat text, whereas "act", of kind "chat", is not highlighted.
  HomePill art = pill("art", HomePillChat{QStringLiteral("hi")}, "drafts");
  art.image = HomePillImage{QStringLiteral("/v1/pill-art/a.png"), true};
  art.icon = QStringLiteral("mail");
  // Ten pills, four of which must go: an action its live card lacks, an expired card, an expired
  // pill and a screen that does not resolve. The spaces in " drafts " check that the target is
  // trimmed.
  const QList<HomePill> pills{
      art,
      pill("act", HomePillCard{QStringLiteral("c1"), QStringLiteral("go")}),
      pill("no-action", HomePillCard{QStringLiteral("c1"), QStringLiteral("gone")}),
      pill("dead-card", HomePillCard{QStringLiteral("old"), QStringLiteral("go")}),
      expired,
      pill("drafts", HomePillOpen{QStringLiteral(" drafts ")}),
      pill("meet", HomePillOpen{QStringLiteral("meetings")}, "meetings"),
      pill("wa", HomePillOpen{QStringLiteral("whatsapp")}),
      pill("screen", HomePillOpen{QStringLiteral("vemba://routines")}),
      pill("unknown", HomePillOpen{QStringLiteral("nowhere")}),
  };
  const QList<HomeSuggestion> served = servedSuggestions(pills, cards, kNow, &fakeLinks);
  QStringList ids;
  for (const HomeSuggestion& s : served) ids.append(s.id);
  EXPECT_EQ(ids, (QStringList{"art", "act", "drafts", "meet", "wa", "screen"}));
  // Stops the test here on a wrong count, because the lines below index up to served[5].
  ASSERT_EQ(served.size(), 6);
  EXPECT_EQ(served[0].text, QStringLiteral("hi"));
  EXPECT_EQ(served[0].art, art.image);
  EXPECT_EQ(served[0].icon, QStringLiteral("mail_outline_rounded"));
  EXPECT_TRUE(served[0].highlighted);
  EXPECT_EQ(served[0].pill, art);
  EXPECT_EQ(served[1].action->id, QStringLiteral("go"));
  EXPECT_EQ(served[1].card->id, QStringLiteral("c1"));
  EXPECT_FALSE(served[1].highlighted);
  EXPECT_TRUE(served[2].drafts);
  EXPECT_TRUE(served[3].meetings && served[3].highlighted);
  EXPECT_TRUE(served[4].whatsapp);
  EXPECT_EQ(served[5].route, QStringLiteral("/routines"));
}

QStringList idsOf(const QList<HomeSuggestion>& list) {
  QStringList ids;
  for (const HomeSuggestion& s : list) ids.append(s.id);
  return ids;
}

TEST(HomeComposedSuggestions, TheNineRows) {
  const QStringList always{"summarize-emails", "plan-my-day", "whats-next"};
  struct Case {
    const char* name;
    ComposedFacts facts;
    QStringList ids;
  };
  // Left untouched, so the connected apps are not known yet. That must not offer connect-gmail; a
  // known list without gmail, as in noGmail, must put it first.
  ComposedFacts loading;
  ComposedFacts noGmail;
  noGmail.connectedApps = QStringList{"slack"};
  ComposedFacts everything;
  everything.connectedApps = QStringList{"gmail"};
  // Card "p" still needs a date and does not count as a draft, so "d" is what brings show-drafts.
  // Of the two spend cards the first gives a row for each action and the second gives none:
  // "ask-save" is missing from the expected ids.
  everything.cards = {card("p", "reply_drafts", Json::array(), {{"needs", {"the date"}}}),
                      card("d", "reply_drafts"),
                      card("s1", "spend_prompts",
                           Json::array({{{"id", "ask-spent"}, {"label", "Spent?"}}, {{"id", "ask-x"}, {"label", "X"}}})),
                      card("s2", "spend_prompts", Json::array({{{"id", "ask-save"}, {"label", "Save"}}}))};
  everything.meetingInvites = 2;
  everything.whatsapp = WhatsAppUnread{3, 0};
  ComposedFacts linkedQuiet;
  linkedQuiet.connectedApps = QStringList{"gmail"};
  linkedQuiet.whatsapp = WhatsAppUnread{0, 2};
  ComposedFacts pendingOnly;
  pendingOnly.cards = {card("p", "reply_drafts", Json::array(), {{"needs", {"the date"}}})};
  const Case cases[] = {
      {"apps_loading_no_connect_gmail", loading, always},
      {"gmail_missing_first", noGmail, QStringList{"connect-gmail"} + always},
      {"every_row", everything,
       QStringList{"show-drafts", "show-meetings", "whatsapp-unread", "whatsapp-edit-chats", "spend-ask-spent",
                   "spend-ask-x"} +
           always},
      {"linked_without_unread", linkedQuiet, QStringList{"whatsapp-edit-chats"} + always},
      {"pending_reply_is_no_drafts", pendingOnly, always},
  };
  for (const Case& c : cases) EXPECT_EQ(idsOf(composedSuggestions(c.facts)), c.ids) << c.name;

  const QList<HomeSuggestion> all = composedSuggestions(everything);
  // Four rows come before the spend rows, so index 4 is ask-spent and index 5 is ask-x. They come
  // from one card with different icons, so the icon depends on the action.
  EXPECT_EQ(all[4].icon, QStringLiteral("receipt_long_outlined"));
  EXPECT_EQ(all[5].icon, QStringLiteral("payments_outlined"));
  EXPECT_EQ(all.last().text, QStringLiteral("What's coming up next for me today?"));
  EXPECT_EQ(composedSuggestions(noGmail).first().route, QStringLiteral("/apps/gmail"));
}

TEST(HomeComposedSuggestions, WhatsAppLabels) {
  EXPECT_EQ(whatsappUnreadSuggestion(3).label, QStringLiteral("3 unread on WhatsApp"));
  // Zero removes both the count and the highlight; any row built with 2 shows "2 new" and is
  // highlighted.
  EXPECT_EQ(editChatsSuggestion(0).label, QStringLiteral("Edit chats"));
  EXPECT_FALSE(editChatsSuggestion(0).highlighted);
  EXPECT_EQ(editChatsSuggestion(2).label, QStringLiteral("Edit chats · 2 new"));
  EXPECT_TRUE(editChatsSuggestion(2).highlighted);
}

TEST(HomeSuggestionTap, TheOrderOfWhatATapDoes) {
  HomeSuggestion base;
  // Changes a copy of the untouched base, so one case's flags cannot leak into the next.
  auto with = [&](auto change) {
    HomeSuggestion s = base;
    change(s);
    return s;
  };
  const ForYouCard someCard = card("c", "tracker", Json::array({{{"id", "a"}, {"label", "A"}}}));
  struct Case {
    const char* name;
    HomeSuggestion s;
    // True while a chat is being opened. Drafts and whatsapp taps are then ignored, but a plain
    // text tap still goes through.
    bool opening;
    SuggestionTap tap;
  };
  // A case that sets several fields pins which one wins: action over drafts and text, drafts over
  // meetings, route over text, and whatsapp over text.
  const Case cases[] = {
      {"action_wins", with([&](HomeSuggestion& s) {
         s.card = someCard;
         s.action = someCard.actions.first();
         s.drafts = true;
         s.text = QStringLiteral("t");
       }),
       false, SuggestionTap::runAction},
      {"drafts_before_meetings", with([](HomeSuggestion& s) { s.drafts = s.meetings = true; }), false,
       SuggestionTap::drafts},
      {"meetings", with([](HomeSuggestion& s) { s.meetings = true; }), false, SuggestionTap::meetings},
      {"route_before_text", with([](HomeSuggestion& s) {
         s.route = QStringLiteral("/routines");
         s.text = QStringLiteral("t");
       }),
       false, SuggestionTap::route},
      {"text", with([](HomeSuggestion& s) { s.text = QStringLiteral("t"); }), false, SuggestionTap::text},
      {"whatsapp_last", with([](HomeSuggestion& s) {
         s.whatsapp = true;
         s.text = QStringLiteral("t");
       }),
       false, SuggestionTap::whatsapp},
      {"opening_ignores_drafts", with([](HomeSuggestion& s) { s.drafts = true; }), true, SuggestionTap::ignored},
      {"opening_ignores_whatsapp", with([](HomeSuggestion& s) { s.whatsapp = true; }), true, SuggestionTap::ignored},
      {"opening_keeps_text", with([](HomeSuggestion& s) { s.text = QStringLiteral("t"); }), true,
       SuggestionTap::text},
  };
  for (const Case& c : cases) EXPECT_EQ(suggestionTap(c.s, c.opening), c.tap) << c.name;
}

}  // namespace
}  // namespace vemba
