/*
 * Checks how the app, account, catalog and inbox records are read, written, compared and looked
 * up. JSON text goes through parse and a record's fromJson, and the result is compared by value
 * with a record that names only some fields, so a field left out of the expected side is checked
 * against its default. The readers must be lenient: a value of the wrong JSON type gives the
 * default instead of an error. The catalog tests compare the table with a second copy written out
 * by hand, order included. No test changes anything another one reads, so they can run in any
 * order.
 */
#include <gtest/gtest.h>

#include "features/apps/domain/catalog.h"
#include "features/apps/domain/connected_app.h"
#include "features/apps/domain/inbox_controls.h"

// The case tables name only the fields a case is about.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace vemba {
namespace {

// The parser throws on malformed text, so a typing slip in a case literal fails the test loudly
// instead of reading as an empty record.
Json parse(const char* text) { return Json::parse(text); }

// The defaults equal what the reader fills in for an account that has only an id, so ref("a1") is
// the expected value for {"id":"a1"}.
AccountRef ref(const char* id, const char* address = "", AccountGroup group = AccountGroup::personal) {
  return AccountRef{QString::fromUtf8(id), QString::fromUtf8(address), group};
}

// A string "true" does not count as connected. An accounts value that is an object, a string or
// null leaves the list unset, and inside a real list the elements that are not objects are
// dropped: of the object, "x" and 3 only the first survives. A top-level array reads as an empty
// record.
TEST(ConnectedAppRecord, ReadsLeniently) {
  struct Case {
    const char* json;
    ConnectedApp expected;
  };
  const Case cases[] = {
      {R"({"slug":"x","connected":"true"})", ConnectedApp{.slug = "x"}},
      {R"({"slug":"gmail","name":"Gmail","logo":"https://l/g.png","connected":true,"accountId":"a1",
           "account":"ana@example.com","accounts":[{"id":"a1","address":"ana@example.com","group":"work"},"x",3]})",
       ConnectedApp{.slug = "gmail",
                    .name = "Gmail",
                    .logo = "https://l/g.png",
                    .connected = true,
                    .accountId = "a1",
                    .account = "ana@example.com",
                    .accounts = {ref("a1", "ana@example.com", AccountGroup::work)}}},
      {R"({"slug":"s","accounts":{"id":"a1"}})", ConnectedApp{.slug = "s"}},
      {R"({"slug":"s","accounts":"a1"})", ConnectedApp{.slug = "s"}},
      {R"({"slug":"s","accounts":null})", ConnectedApp{.slug = "s"}},
      {R"({"slug":"s","accounts":[{"id":"a1"}]})", ConnectedApp{.slug = "s", .accounts = {ref("a1")}}},
      {R"([1,2])", ConnectedApp{}},
  };
  for (const Case& c : cases) EXPECT_EQ(ConnectedApp::fromJson(parse(c.json)), c.expected) << c.json;
}

// The text of dump() is compared, so key order is part of the expectation. Slug, name, logo,
// connected and accountId are written even when unset, accountId then as null, while account and
// accounts are left out.
TEST(ConnectedAppRecord, WritesOptionalKeysOnlyWhenPresentAndReadsBack) {
  ConnectedApp bare{.slug = "notion", .name = "Notion"};
  EXPECT_EQ(bare.toJson().dump(), R"({"slug":"notion","name":"Notion","logo":"","connected":false,"accountId":null})");

  ConnectedApp full{.slug = "gmail",
                    .name = "Gmail",
                    .logo = "l",
                    .connected = true,
                    .accountId = "a1",
                    .account = "ana@example.com",
                    .accounts = {ref("a1", "ana@example.com", AccountGroup::work), ref("a2")}};
  EXPECT_EQ(full.toJson().dump(),
            R"({"slug":"gmail","name":"Gmail","logo":"l","connected":true,"accountId":"a1","account":"ana@example.com",)"
            R"("accounts":[{"id":"a1","address":"ana@example.com","group":"work"},{"id":"a2","address":"","group":"personal"}]})");
  EXPECT_EQ(ConnectedApp::fromJson(full.toJson()), full);
  // Equal records must hash equally, or lookups in a QSet or QHash would miss them.
  EXPECT_EQ(qHash(ConnectedApp::fromJson(full.toJson())), qHash(full));
  // The order of accounts is part of equality: the same two refs as a2, a1 make a different
  // record.
  ConnectedApp reordered = full;
  std::swap(reordered.accounts[0], reordered.accounts[1]);
  EXPECT_NE(reordered, full);
}

// The text depends on the number of accounts and not on the connected flag, which is false
// throughout this test. No account and one account both read "Connected"; two read "2 accounts".
TEST(ConnectedAppRecord, StatusCountsAccountsFromTwoOn) {
  ConnectedApp app{.slug = "gmail"};
  EXPECT_EQ(app.connectedStatus(), "Connected");
  app.accounts = {ref("a1")};
  EXPECT_EQ(app.connectedStatus(), "Connected");
  app.accounts = {ref("a1"), ref("a2")};
  EXPECT_EQ(app.connectedStatus(), "2 accounts");
}

// The match is case-sensitive, and anything else, a missing value included, falls back to
// personal.
TEST(AccountGroupWire, OnlyTheExactTextWorkIsWork) {
  const std::pair<std::optional<QString>, AccountGroup> cases[] = {
      {QStringLiteral("work"), AccountGroup::work},       {QStringLiteral("Work"), AccountGroup::personal},
      {QStringLiteral("WORK"), AccountGroup::personal},   {QStringLiteral("personal"), AccountGroup::personal},
      {std::nullopt, AccountGroup::personal},
  };
  for (const auto& [wire, group] : cases) EXPECT_EQ(AccountGroups::fromWire(wire), group) << wire.value_or("none").toStdString();
  EXPECT_EQ(AccountGroups::label(AccountGroup::work), "Work");
  EXPECT_EQ(AccountGroups::label(AccountGroup::personal), "Personal");
}

// A groupConfirmed of "false" as text reads the same as leaving the key out. A fallback entry is
// kept only when its use is a non-empty string: of the five listed, the empty one, the missing
// one, the bare "x" and the number 7 are dropped, which leaves googlecalendar with acc2.
TEST(AccountRecord, ReadsLeniently) {
  struct Case {
    const char* json;
    Account expected;
  };
  const Case cases[] = {
      {R"({"id":"acc1"})", Account{.id = "acc1"}},
      {R"({"id":"acc1","groupConfirmed":false})", Account{.id = "acc1", .groupConfirmed = false}},
      {R"({"id":"acc1","groupConfirmed":"false"})", Account{.id = "acc1"}},
      {R"({"id":"acc1","provider":"google","address":"ana@work.com","group":"work","apps":["gmail","googlecalendar"]})",
       Account{.id = "acc1",
               .provider = "google",
               .address = "ana@work.com",
               .group = AccountGroup::work,
               .apps = {"gmail", "googlecalendar"}}},
      {R"({"id":"acc1","apps":"gmail"})", Account{.id = "acc1"}},
      {R"({"id":"acc1","fallbacks":[{"app":"gmail","use":""},{"app":"gmail"},"x",{"app":"googlecalendar","use":"acc2"},
           {"app":"slack","use":7}]})",
       Account{.id = "acc1", .fallbacks = {{"googlecalendar", "acc2"}}}},
      {R"({"id":"acc1","fallbacks":{"app":"gmail","use":"acc2"}})", Account{.id = "acc1"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Account::fromJson(parse(c.json)), c.expected) << c.json;
}

// With no listed accounts, one account is built from each ref, with the asked toolkit as its only
// app and the provider filled in. Once accounts are listed the refs are ignored.
TEST(AccountsForApp, ListedAccountsWinOverTheAppsRefs) {
  const QList<AccountRef> refs{ref("a1", "ana@example.com"), ref("a2", "ana@work.com", AccountGroup::work)};
  const QList<Account> made = accountsForApp("gmail", {}, refs);
  // Stops the test here on a wrong size, since made[1] below would otherwise index past the end.
  ASSERT_EQ(made.size(), 2);
  // The extra parentheses keep the commas inside the braces from being taken as macro argument
  // separators.
  EXPECT_EQ(made[1], (Account{.id = "a2", .provider = "google", .address = "ana@work.com", .group = AccountGroup::work,
                              .apps = {"gmail"}}));
  EXPECT_TRUE(accountsForApp("gmail", {}, std::nullopt).isEmpty());

  // b1 lists only slack and is filtered out, so b2 alone serves gmail, and neither a1 nor a2 from
  // the refs shows up.
  const QList<Account> accounts{Account{.id = "b1", .apps = {"slack"}}, Account{.id = "b2", .apps = {"slack", "gmail"}}};
  const QList<Account> serving = accountsForApp("gmail", accounts, refs);
  ASSERT_EQ(serving.size(), 1);
  EXPECT_EQ(serving[0].id, "b2");
}

// Both halves must match: a1 exists but does not list gmail, and a2 is not in the list at all.
TEST(ConnectLanded, NeedsTheAccountToListTheToolkit) {
  const QList<Account> accounts{Account{.id = "a1", .apps = {"slack"}}};
  EXPECT_FALSE(connectLanded("gmail", "a1", accounts));
  EXPECT_FALSE(connectLanded("slack", "a2", accounts));
  EXPECT_TRUE(connectLanded("slack", "a1", accounts));
}

TEST(Catalog, TwentyOneEntriesInDisplayOrder) {
  struct Row {
    const char* id;
    CatalogKind kind;
    ConnectorSection section;
    const char* toolkit;
  };
  using K = CatalogKind;
  using S = ConnectorSection;
  // The toolkit is its own column because it can differ from the id: google_calendar maps to
  // googlecalendar and x to twitter, while google_maps keeps its underscore.
  const Row rows[] = {
      {"gmail", K::composio, S::communication, "gmail"},
      {"whatsapp", K::selfLinked, S::communication, "whatsapp"},
      {"google_calendar", K::composio, S::communication, "googlecalendar"},
      {"slack", K::composio, S::communication, "slack"},
      {"granola", K::composio, S::productivity, "granola_mcp"},
      {"google_drive", K::composio, S::productivity, "googledrive"},
      {"notion", K::composio, S::productivity, "notion"},
      {"google_maps", K::composio, S::utilities, "google_maps"},
      {"vemba_browser", K::builtIn, S::utilities, nullptr},
      {"google_photos", K::comingSoon, S::utilities, nullptr},
      {"apple_photos", K::comingSoon, S::utilities, nullptr},
      {"instagram", K::comingSoon, S::social, nullptr},
      {"linkedin", K::composio, S::social, "linkedin"},
      {"x", K::composio, S::social, "twitter"},
      {"spotify", K::composio, S::music, "spotify"},
      {"youtube_music", K::composio, S::music, "youtube"},
      {"apple_music", K::comingSoon, S::music, nullptr},
      {"whoop", K::comingSoon, S::health, nullptr},
      {"fitbit", K::comingSoon, S::health, nullptr},
      {"garmin", K::comingSoon, S::health, nullptr},
      {"calm", K::comingSoon, S::health, nullptr},
  };
  const QList<CatalogApp>& entries = catalog();
  // Must be an ASSERT: the loop runs to entries.size() and indexes rows with it, so a longer
  // catalog would read past the array.
  ASSERT_EQ(entries.size(), int(std::size(rows)));
  for (int i = 0; i < entries.size(); ++i) {
    const Row& row = rows[i];
    const CatalogApp& app = entries[i];
    EXPECT_EQ(app.id, row.id);
    EXPECT_EQ(app.kind, row.kind) << row.id;
    EXPECT_EQ(app.section, row.section) << row.id;
    // A null toolkit has to become nullopt explicitly; a QString made from a null pointer would
    // still be a present value and compare unequal.
    EXPECT_EQ(app.toolkit, row.toolkit ? std::optional<QString>(row.toolkit) : std::nullopt) << row.id;
    // Every logo stem is the id; only the built-in browser has none.
    EXPECT_EQ(app.logo, app.id == "vemba_browser" ? std::nullopt : std::optional<QString>(app.id)) << row.id;
    EXPECT_FALSE(app.name.isEmpty() || app.glyph.isEmpty() || app.blurb.isEmpty()) << row.id;
  }
  // These indexes follow the display order, so an entry inserted earlier in the catalog moves
  // them.
  EXPECT_EQ(entries[15].name, "YouTube & YouTube Music");
  EXPECT_EQ(entries[2].blurb, "Your schedule, availability and what's coming next.");
  EXPECT_EQ(catalogToolkits(), (QSet<QString>{"gmail", "whatsapp", "googlecalendar", "slack", "granola_mcp", "googledrive",
                                              "notion", "google_maps", "linkedin", "twitter", "spotify", "youtube"}));
}

// The key is the toolkit, not the id, so google_calendar finds nothing although an entry has that
// id. The built-in browser has no toolkit and cannot be found this way.
TEST(Catalog, LooksUpByToolkitExactly) {
  EXPECT_EQ(catalogEntryForToolkit("googlecalendar")->id, "google_calendar");
  EXPECT_EQ(catalogEntryForToolkit("twitter")->id, "x");
  EXPECT_FALSE(catalogEntryForToolkit("google_calendar"));
  EXPECT_FALSE(catalogEntryForToolkit("vemba_browser"));
  EXPECT_FALSE(catalogEntryForToolkit(""));
  EXPECT_EQ(catalogEntryById("calm")->name, "Calm");
}

TEST(Catalog, EveryEntryWithALogoNamesItsAsset) {
  EXPECT_FALSE(catalogEntryById("vemba_browser")->logoAsset());
  // Named whether or not the picture is bundled: the views draw the glyph when it is not.
  EXPECT_EQ(catalogEntryById("google_calendar")->logoAsset(), "assets/connectors/google_calendar.png");
}

// The strings are spelled out by hand, so renaming an enumerator cannot silently change what is
// sent.
TEST(AppEntryWire, NamesTheAnalyticsSource) {
  const std::pair<AppEntry, const char*> cases[] = {
      {AppEntry::appsList, "apps_list"}, {AppEntry::homeShortcut, "home_shortcut"}, {AppEntry::inputs, "inputs"},
      {AppEntry::mail, "mail"},          {AppEntry::appPage, "app_page"},           {AppEntry::forYou, "for_you"},
      {AppEntry::chat, "chat"},          {AppEntry::wallet, "wallet"},
  };
  for (const auto& [entry, wire] : cases) EXPECT_EQ(wireName(entry), wire);
}

// The receipts flag is on by default and the other three are off. Only a JSON boolean changes a
// flag: "false" as text leaves receipts on, and the number 1 leaves money off.
TEST(InboxControlsRecord, OnlyRealFalseTurnsReceiptsOff) {
  struct Case {
    const char* json;
    InboxControls expected;
  };
  const Case cases[] = {
      {"{}", InboxControls{true, false, false, false}},
      {R"({"transactional":"false"})", InboxControls{true, false, false, false}},
      {R"({"transactional":false,"threads":true,"money":1,"health":true})", InboxControls{false, true, false, true}},
      {"[]", InboxControls{true, false, false, false}},
  };
  for (const Case& c : cases) EXPECT_EQ(InboxControls::fromJson(parse(c.json)), c.expected) << c.json;
  // Setting one class leaves the others at their defaults, so receipts stay on.
  EXPECT_EQ(InboxControls().withClass(InboxClass::money, true), (InboxControls{true, false, true, false}));
}

}  // namespace
}  // namespace vemba
