/*
 * Pins down how the connector catalogue is searched, grouped and shown beside the apps the server
 * reports. Plain values go straight into the domain functions, with no container, network or
 * clock, so the tests share no state and can run in any order. Server data is imitated by
 * serverApp, whose results are combined with a search text or a set of joined waitlists and
 * compared with the expected rows.
 */
#include <gtest/gtest.h>

#include "features/apps/domain/connectors.h"

namespace vemba {
namespace {

// The accounts get the ids "0", "1" and so on and share one address, so just their number matters.
// With the default of none, a connected app has no accounts to count, which is the case behind the
// plain "Connected" label.
ConnectedApp serverApp(const char* slug, bool connected, int accounts = 0) {
  ConnectedApp app;
  app.slug = QString::fromUtf8(slug);
  app.name = QString::fromUtf8(slug);
  app.connected = connected;
  for (int i = 0; i < accounts; ++i) app.accounts.append(AccountRef{QString::number(i), QStringLiteral("a@x"), {}});
  return app;
}

TEST(ConnectorSearch, MatchesTheNameOrAWordStart) {
  // The query is trimmed and compared without regard to case, and a blank one matches. A hit has
  // to begin at a word: "ail" misses Gmail, while "trans" finds Rides&Transport because "&"
  // separates words even without spaces. The whole query must fit, so "calendar x" fails.
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"Google Calendar", "", true},         {"Google Calendar", "   ", true},
      {"Google Calendar", "cal", true},      {"Google Calendar", " GOO ", true},
      {"Gmail", "ail", false},               {"YouTube & YouTube Music", "mus", true},
      {"Rides&Transport", "trans", true},    {"Google Calendar", "calendar x", false},
  };
  for (const auto& [name, query, match] : cases)
    EXPECT_EQ(matchesConnectorSearch(name, query), match) << name << " / " << query;
}

TEST(ConnectorSearch, GroupsKeepCatalogueOrderAndDropEmptySections) {
  const QList<ConnectorGroup> all = connectorGroups(QString());
  QStringList sections;
  for (const ConnectorGroup& g : all) sections.append(sectionLabel(g.section));
  EXPECT_EQ(sections, (QStringList{"Communication", "Productivity", "Everyday utilities", "Social", "Music", "Health"}));
  EXPECT_EQ(all[0].entries[0].id, "gmail");
  // A section's label is not searched: "music" finds the entries named so, not the whole section.
  QStringList music;
  for (const ConnectorGroup& g : connectorGroups(QStringLiteral("music")))
    for (const CatalogApp& e : g.entries) music.append(e.id);
  EXPECT_EQ(music, (QStringList{"youtube_music", "apple_music"}));
  EXPECT_TRUE(connectorGroups(QStringLiteral("travel")).isEmpty());
}

TEST(ConnectorRows, StateOfEachKindOfEntry) {
  const QList<ConnectedApp> apps = {serverApp("gmail", true, 2), serverApp("slack", false), serverApp("notion", true)};
  // whoop and fitbit are both absent from the server's list; membership of this set is what
  // separates "On the waitlist" from "Coming soon".
  const QSet<QString> joined = {QStringLiteral("whoop")};
  struct Case {
    const char* id;
    CatalogRowState expected;
  };
  using A = CatalogRowState::Action;
  const Case cases[] = {
      {"gmail", {"2 accounts", "Manage", A::openPage}},
      {"notion", {"Connected", "Manage", A::openPage}},
      {"slack", {"Not connected", "Connect", A::openPage}},
      {"vemba_browser", {"Active", "", A::none}},
      {"whoop", {"On the waitlist", "", A::none}},
      {"fitbit", {"Coming soon", "View", A::joinWaitlist}},
      // A connector entry the server does not list is coming soon.
      {"spotify", {"Coming soon", "View", A::joinWaitlist}},
  };
  // The looked-up entry is dereferenced unchecked, so an id added to the table must exist in the
  // catalogue.
  for (const Case& c : cases)
    EXPECT_EQ(catalogRowState(*catalogEntryById(c.id), apps, joined), c.expected) << c.id;
}

TEST(ConnectorRows, AlsoConnectedIsOnlyConnectedAppsOutsideTheCatalogue) {
  // gmail drops out because the catalogue already has it, outlook because it is not connected. The
  // other two stay in the order given.
  QList<ConnectedApp> apps = {serverApp("gmail", true), serverApp("github", true), serverApp("outlook", false),
                              serverApp("figma", true)};
  QStringList slugs;
  for (const ConnectedApp& a : alsoConnected(apps, QString())) slugs.append(a.slug);
  EXPECT_EQ(slugs, (QStringList{"github", "figma"}));
  EXPECT_EQ(alsoConnected(apps, QStringLiteral("fig")).size(), 1);
}

TEST(AppTexts, TablesAreLookedUpLowerCasedWithAFallback) {
  // Five lines prove that the upper-case slug reached Gmail's own entry, since the fallback text
  // has three.
  EXPECT_EQ(AppCapabilities::of("GMAIL", "Gmail").lines.size(), 5);
  EXPECT_EQ(appTagline("Slack", "Slack"), "Catch up and draft messages");
  const AppCapabilities figma = AppCapabilities::of("figma", "Figma");
  EXPECT_EQ(figma.summary,
            "Connect Figma and Vemba can use it for you, the way you would. It asks before it sends, posts or changes "
            "anything.");
  EXPECT_EQ(figma.lines, (QStringList{"Read what you have in Figma when a task needs it",
                                      "Draft and prepare changes for you to approve",
                                      "Act on your behalf only after you say yes"}));
  EXPECT_EQ(appTagline("figma", "Figma"), "Let Vemba use Figma for you");
  // Instagram has a tagline but no capabilities.
  EXPECT_EQ(appTagline("instagram", "Instagram"), "Messages and the places you save");
  EXPECT_EQ(AppCapabilities::of("instagram", "Instagram").lines[0], "Read what you have in Instagram when a task needs it");
}

}  // namespace
}  // namespace vemba
