/*
 * Checks which shortcuts the home screen offers, first as plain rules and then through the
 * providers. The rule tests call the candidate and rotation functions with fixed values; the
 * fixture tests script back-end replies, listen to homeShortcutsProvider and compare the shown
 * ids, the stored rotation and the posted reports. Server lists, forwarding state and saved
 * sign-ins decide the candidates, and the rotation picks up to two of them. Two clocks are in
 * play: `now` dates the rotation while `clock` runs timers and delayed replies, so a test that
 * crosses a period sets `now` before advancing `clock`. The last test runs without a user and
 * expects no requests.
 */
#include <QTimeZone>

#include "apps_fixture.h"
#include "features/apps/domain/home_shortcuts.h"
#include "features/apps/presentation/apps_notifier.h"
#include "features/apps/presentation/home_shortcuts_provider.h"
#include "features/apps/presentation/inbox_controls_notifier.h"
#include "features/apps/presentation/link_wallet.h"
#include "core/async/fire_and_log.h"
#include "features/calls/data/forward_setup.h"
#include "features/connections/presentation/connections_notifier.h"
#include "features/signin/presentation/browser_sign_in_notifier.h"
#include "core/ui/modal_route.h"
#include "features/apps/presentation/home_shortcut_tap.h"
#include "support/fake_lifecycle.h"
#include "support/overlay_window.h"
#include "support/widget_texts.h"
#include "support/sign_in_backend.h"
#include "features/settings/presentation/settings_lists.h"

namespace vemba::apps_test {
namespace {

// Fixed in UTC because reports are compared as text, where this moment must read
// 2026-03-01T09:00:00.000Z whatever the machine's time zone.
const QDateTime t0 = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);

// Within the period, shown ids that are still candidates keep their place and the old since. Freed
// places are filled from the order, starting after the last shown id and wrapping: with d and e
// shown and a and e left, e stays and a joins it, giving e, a. Once expired, or when nothing is
// kept, since becomes the current time.
TEST(ShortcutRotationRules, EachStepOfTheRotation) {
  const QStringList order{"a", "b", "c", "d", "e"};
  struct Case {
    const char* what;
    std::optional<ShortcutRotation> previous;
    // Counted from t0, the since of most stored rotations here. The rows at 10 hours are inside
    // the period, and the one at exactly 48 shows that the limit itself already counts as expired.
    qint64 hoursLater;
    QStringList candidates;
    ShortcutRotation expected;
  };
  // Matches the row that runs one hour after t0, where neither a nor b is a candidate any more and
  // the rotation starts afresh with c.
  const QDateTime later = t0.addSecs(3600);
  const Case cases[] = {
      {"first rotation", std::nullopt, 0, {"b", "c", "d"}, {{"b", "c"}, t0}},
      {"one candidate", std::nullopt, 0, {"d"}, {{"d"}, t0}},
      {"no candidate stores the empty rotation", std::nullopt, 0, {}, {{}, t0}},
      {"unchanged within the period", ShortcutRotation{{"a", "b"}, t0}, 10, {"a", "b", "c"}, {{"a", "b"}, t0}},
      {"a connected one is replaced after both, old since",
       ShortcutRotation{{"a", "b"}, t0}, 10, {"b", "c", "d"}, {{"b", "c"}, t0}},
      {"the freed place wraps round to earlier ones",
       ShortcutRotation{{"d", "e"}, t0}, 10, {"a", "e"}, {{"e", "a"}, t0}},
      {"expired: the next two after the last shown", ShortcutRotation{{"a", "b"}, t0}, 48, {"a", "b", "c", "d"},
       {{"c", "d"}, t0.addSecs(48 * 3600)}},
      {"expired with only the same two: again, new since", ShortcutRotation{{"a", "b"}, t0}, 49, {"a", "b"},
       {{"a", "b"}, t0.addSecs(49 * 3600)}},
      {"nothing kept: since is now", ShortcutRotation{{"a", "b"}, t0}, 1, {"c"}, {{"c"}, later}},
      {"a stored rotation without since is expired at once",
       ShortcutRotation{{"a", "b"}, QDateTime::fromSecsSinceEpoch(0, Qt::UTC)}, 0, {"a", "b", "c", "d"},
       {{"c", "d"}, t0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rotateShortcuts(c.previous, t0.addSecs(c.hoursLater * 3600), order, c.candidates), c.expected) << c.what;
}

TEST(ShortcutRotationRules, StoredFormReadsLeniently) {
  const ShortcutRotation r{{"gmail", "slack"}, t0};
  EXPECT_EQ(ShortcutRotation::fromJson(r.toJson()), r);
  // Damaged stored data must still give a usable rotation: the number 3 becomes the text "3", and
  // an unreadable since becomes the epoch. A since that old counts as expired, so the next
  // rotation moves on at once.
  const ShortcutRotation odd = ShortcutRotation::fromJson(Json::parse(R"({"shown":["x",3],"since":"nope"})"));
  EXPECT_EQ(odd.shown, (QStringList{"x", "3"}));
  EXPECT_EQ(odd.since, QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
  EXPECT_TRUE(ShortcutRotation::fromJson(Json::object()).shown.isEmpty());
}

TEST(ShortcutRotationRules, OnlyWhatTheUserHasNotSetUpIsACandidate) {
  auto app = [](const char* slug, bool connected) {
    ConnectedApp a;
    a.slug = slug;
    a.connected = connected;
    return a;
  };
  // A connected app is no candidate, which removes slack. An app missing from this list is none
  // either, which is why spotify is never expected although it stands in the order.
  const QList<ConnectedApp> apps = {app("gmail", false), app("slack", true), app("notion", false)};
  // Candidates come out in this order, not in that of the app list. It mixes server-listed apps,
  // the two fixed shortcuts, two sites and an id that nothing knows, so one list exercises each
  // way in or out.
  const QStringList order{"gmail",  "trusted_people", "call_assistant", "swiggy", "slack",
                          "spotify", "uber",           "notion",         "nope"};
  const QList<SavedSession> signedInSwiggy = {{"s1", "www.swiggy.com", SecretStore::local, t0}};
  const QList<SavedSession> onAParent = {{"s2", "com", SecretStore::local, t0}};
  struct Case {
    const char* what;
    // An unset input means not known, which differs from a known "no". With unset sessions no site
    // is offered, while an empty session list says that no sign-in exists and lets swiggy and uber
    // in. The same holds for connections with trusted_people and for forwarding with
    // call_assistant.
    ShortcutInputs inputs;
    QStringList expected;
  };
  const Case cases[] = {
      {"nothing known: only listed, unconnected catalogue apps", {}, {"gmail", "notion"}},
      {"no connections, forwarding off", {false, false, std::nullopt},
       {"gmail", "trusted_people", "call_assistant", "notion"}},
      {"connections and forwarding set up", {true, true, std::nullopt}, {"gmail", "notion"}},
      {"saved sign-ins known: sites without one", {std::nullopt, std::nullopt, QList<SavedSession>()},
       {"gmail", "swiggy", "uber", "notion"}},
      {"a site with a saved sign-in is no candidate", {std::nullopt, std::nullopt, signedInSwiggy},
       {"gmail", "uber", "notion"}},
      {"a sign-in saved for a parent domain signs in no site", {std::nullopt, std::nullopt, onAParent},
       {"gmail", "swiggy", "uber", "notion"}},
  };
  for (const Case& c : cases) EXPECT_EQ(unlinkedConnectors(apps, c.inputs, order), c.expected) << c.what;
}

TEST(ShortcutRotationRules, ShortcutsById) {
  struct Case {
    const char* id;
    const char* label;  // empty: none
    std::optional<QString> asset;
    bool site;
    std::optional<QString> toolkit = std::nullopt;
  };
  // The three kinds differ in what they carry: a connector app has a toolkit, a site has a browser
  // app, and a fixed shortcut has neither. An id that gives no shortcut is marked here by an empty
  // label.
  const Case cases[] = {
      {"gmail", "Gmail", QStringLiteral("assets/connectors/gmail.png"), false, QStringLiteral("gmail")},
      {"trusted_people", "Trusted People and Places", std::nullopt, false},
      {"call_assistant", "Call assistant", QStringLiteral("assets/connectors/call_assistant.png"), false},
      {"swiggy", "Swiggy", QStringLiteral("assets/connectors/swiggy.png"), true},
      {"air_india", "Air India", QStringLiteral("assets/connectors/air_india.png"), true},
      {"vemba_browser", "", std::nullopt, false},  // a catalogue entry without a logo
      {"nope", "", std::nullopt, false},
  };
  for (const Case& c : cases) {
    const std::optional<ShortcutApp> app = ShortcutApp::byId(QString::fromUtf8(c.id));
    if (!*c.label) {
      EXPECT_FALSE(app) << c.id;
      continue;
    }
    // Leaves the test if there is no shortcut, because the checks below dereference it.
    ASSERT_TRUE(app) << c.id;
    EXPECT_EQ(app->label, QString::fromUtf8(c.label)) << c.id;
    EXPECT_EQ(app->asset, c.asset) << c.id;
    EXPECT_EQ(app->browserApp.has_value(), c.site) << c.id;
    if (c.site) {
      EXPECT_EQ(app->browserApp->id, QString::fromUtf8(c.id));
    }
    EXPECT_EQ(app->toolkit(), c.toolkit) << c.id;
  }
}

// Hands the providers a clock that reads `now` at each call, so assigning `now` in a test moves
// the rotation's time without firing timers. The function is passed to the base before `now` is
// initialised and therefore must not be called until the fixture is built.
struct HomeShortcutsTest : AppsFixture {
  HomeShortcutsTest()
      : AppsFixture({shortcutClockProvider.overrideWithValue(std::function<QDateTime()>([this] { return now; }))}) {}
  HomeShortcuts shortcuts() { return container.read(homeShortcutsProvider); }
  QStringList shownIds() {
    QStringList ids;
    for (const ShortcutApp& app : shortcuts().shortcuts) ids.append(app.id);
    return ids;
  }
  // Gives the bodies of the reports posted so far, oldest first; a test can count them to tell
  // whether something was sent again.
  QList<Json> reports() {
    QList<Json> out;
    for (const auto& r : services.http->requestsTo("POST", "/v1/apps/shortcuts")) out.append(bodyOf(r));
    return out;
  }
  QDateTime now = t0;
};

TEST_F(HomeShortcutsTest, NoUserGivesNothing) {
  services.auth->session.reset();
  // Built after the session is cleared, so the provider's first read already finds no user.
  Container signedOut(services.overrides());
  EXPECT_EQ(signedOut.read(homeShortcutsProvider), HomeShortcuts());
}

// The ids with logo pictures decide what byId gives; a rotation of ids without one shows nothing.
TEST_F(HomeShortcutsTest, StoredRotationShowsAtOnceUnreportedThenRotatesAfter48Hours) {
  const ShortcutRotation stored{{"trusted_people", "call_assistant"}, t0.addSecs(-3600)};
  // The write has to finish before the provider is first read, otherwise the first value could not
  // come from the store. The key holds the user's id, so a rotation belongs to one user.
  testing::start(services.store->setString(ShortcutRotationStore::keyFor("u1"), QString::fromStdString(stored.toJson().dump())));
  clock.flush();
  services.http->on("GET", "/v1/apps", Reply::json(Json{{"items", {{{"slug", "gmail"}, {"connected", false}}}}}));
  services.http->on("GET", "/v1/apps/priority", Reply::json(Json{{"apps", {"trusted_people", "call_assistant", "gmail"}}}));
  services.http->on("POST", "/v1/apps/shortcuts", Reply::json(Json::object()));
  services.http->on("GET", "/v1/browser/sessions", Reply::json(Json{{"items", Json::array()}}));
  services.http->on("GET", "/v1/calls/inbound/number", Reply::json(Json{{"phone", "9876543210"}}));
  keep.push_back(container.listen(homeShortcutsProvider, [](const auto&) {}));
  EXPECT_EQ(shownIds(), (QStringList{"trusted_people", "call_assistant"})) << "before anything loaded";
  EXPECT_EQ(shortcuts().since, stored.since);
  // A stored pair appears before its candidates have been checked, so it is not reported as shown
  // yet.
  EXPECT_TRUE(reports().isEmpty());
  clock.flush();
  // The connections failed to load (unknown) and forwarding is on: neither fixed shortcut is a candidate any
  // more, so the rotation moves on to gmail.
  const std::optional<ShortcutRotation> written = container.read(shortcutRotationStoreProvider)->read("u1");
  ASSERT_TRUE(written);
  EXPECT_EQ(written->shown, QStringList{"gmail"});
  // The time is new although the stored rotation was just one hour old: neither of its ids was
  // kept, and a rotation that keeps nothing starts a new period.
  EXPECT_EQ(written->since, t0);
}

// What the fixed shortcuts and the sites depend on, each as the server answers it; a failed list is unknown.
TEST_F(HomeShortcutsTest, TheFixedShortcutsAndSitesFollowWhatIsKnown) {
  const Json oneConnection = Json{{"items", {{{"id", "c1"}, {"name", "Asha"}}}}};
  const Json noSignIns = Json{{"items", Json::array()}};
  const Json swiggySaved = Json{{"items", {{{"id", "s1"}, {"site", "www.swiggy.com"}, {"store", "vemba"}}}}};
  struct Case {
    const char* what;
    Reply connections;
    Reply forwarding;
    Reply sessions;
    QStringList shown;
  };
  // The answers separate "no" from "unknown". A 404 for forwarding means not set up and offers
  // call_assistant, while a 500 offers nothing. Sessions with enabled false count as unknown even
  // though their list is empty, so no site appears. In the third row the failed connections drop
  // trusted_people and the saved sign-in drops swiggy, which leaves call_assistant and uber.
  const Case cases[] = {
      {"no connections, no forwarding set-up", Reply::json(Json{{"items", Json::array()}}), Reply::status(404),
       Reply::json(noSignIns), {"trusted_people", "call_assistant"}},
      {"both set up: the sites come next", Reply::json(oneConnection), Reply::json(Json{{"phone", "9876543210"}}),
       Reply::json(noSignIns), {"swiggy", "uber"}},
      {"a line without the user's number is not set up; a signed-in site is skipped", Reply::status(500),
       Reply::json(Json{{"line", "+14155550100"}}), Reply::json(swiggySaved), {"call_assistant", "uber"}},
      {"failures and saved sign-ins switched off offer nothing", Reply::status(500), Reply::status(500),
       Reply::json(Json{{"enabled", false}, {"items", Json::array()}}), {}},
  };
  for (const Case& c : cases) {
    test::SignedInServices fresh;
    // With no connector apps listed, the fixed shortcuts and the sites are the sole possible
    // candidates.
    fresh.http->on("GET", "/v1/apps", Reply::json(appsList({})));
    fresh.http->on("GET", "/v1/apps/priority",
                   Reply::json(Json{{"apps", {"trusted_people", "call_assistant", "swiggy", "uber"}}}));
    fresh.http->on("POST", "/v1/apps/shortcuts", Reply::json(Json::object()));
    fresh.http->on("GET", "/v1/connections", c.connections);
    fresh.http->on("GET", "/v1/calls/inbound/number", c.forwarding);
    fresh.http->on("GET", "/v1/browser/sessions", c.sessions);
    // This container is separate from the fixture's, so it needs the clock override again; without
    // it the rotation would not follow `now`.
    Container home(fresh.overrides({shortcutClockProvider.overrideWithValue(std::function<QDateTime()>([this] { return now; }))}));
    keep.push_back(home.listen(homeShortcutsProvider, [](const auto&) {}));
    clock.advance(5s);
    QStringList ids;
    for (const ShortcutApp& app : home.read(homeShortcutsProvider).shortcuts) ids.append(app.id);
    EXPECT_EQ(ids, c.shown) << c.what;
    // The subscriptions live in the fixture and would outlast this round's container, so they are
    // dropped before it is destroyed.
    keep.clear();
  }
}

// The pair stays 48 hours, then the next two in the order come up; a site leaves once its sign-in is saved.
TEST_F(HomeShortcutsTest, SitesRotateAndLeaveOnceSignedIn) {
  SignInBackend signIns;
  // The sign-in first reports that it is running and then, three seconds later, that it is done
  // with a saved session for swiggy's site. That saved session is what takes swiggy off the
  // candidates.
  SignInStage running;
  SignInStage done;
  done.after = 3s;
  done.status = QStringLiteral("done");
  done.savesSession = QStringLiteral("www.swiggy.com");
  signIns.script({running, done});
  signIns.serveOn(*services.http);
  services.http->on("GET", "/v1/apps", Reply::json(appsList({})));
  services.http->on("GET", "/v1/apps/priority", Reply::json(Json{{"apps", {"zomato", "swiggy", "uber", "ola"}}}));
  services.http->on("POST", "/v1/apps/shortcuts", Reply::json(Json::object()));
  services.http->on("GET", "/v1/calls/inbound/number", Reply::json(Json{{"phone", "9876543210"}}));
  keep.push_back(container.listen(homeShortcutsProvider, [](const auto&) {}));
  clock.advance(5s);
  EXPECT_EQ(shownIds(), (QStringList{"zomato", "swiggy"}));
  EXPECT_EQ(shortcuts().shortcuts[1].asset, QStringLiteral("assets/connectors/swiggy.png"));

  // One hour before the period ends, so a changed pair can come from the lost candidate alone and
  // not from expiry.
  now = t0.addSecs(47 * 3600);
  auto flow = container.read(browserSignInProvider(QStringLiteral("swiggy")).notifier());
  testing::start(flow->start(SignInMethod::google, {}));
  clock.advance(30s);
  // Stops here if the sign-in did not finish, since the ids below would then fail for an unrelated
  // reason.
  ASSERT_EQ(container.read(browserSignInProvider(QStringLiteral("swiggy"))).step, SignInStep::done);
  clock.flush();
  EXPECT_EQ(shownIds(), (QStringList{"zomato", "uber"})) << "swiggy's place is filled for the rest of the period";
  // Filling a freed place does not restart the period: zomato was kept, so the pair still expires
  // 48 hours after t0.
  EXPECT_EQ(shortcuts().since, t0);

  // Set before the timer can fire, because the rotation reads this time when it runs. One hour of
  // the period was left at the last change, so advancing two hours is enough to reach its end.
  now = t0.addSecs(48 * 3600);
  clock.advance(std::chrono::hours(2));  // the period's timer
  EXPECT_EQ(shownIds(), (QStringList{"ola", "zomato"})) << "after uber, wrapping round";
  EXPECT_EQ(shortcuts().since, now);
  const std::optional<ShortcutRotation> written = container.read(shortcutRotationStoreProvider)->read("u1");
  ASSERT_TRUE(written);
  EXPECT_EQ(written->shown, (QStringList{"ola", "zomato"}));
}

TEST_F(HomeShortcutsTest, TappingASiteReportsItAndOpensItsSignInSheet) {
  services.http->on("POST", "/v1/apps/shortcuts", Reply::json(Json::object()));
  test::OverlayWindow host(QSize(440, 800));
  container.attachTo(&host.window);
  // Built by hand so that the tap can be tested without loading any list. Its since is the value
  // expected in the report, which ties the tap to the rotation it was made in.
  HomeShortcuts shown;
  shown.since = t0;
  shown.shortcuts = {*ShortcutApp::byId("swiggy")};
  openHomeShortcut(host.page, nullptr, container, shown, "swiggy");
  clock.advance(1s);
  ASSERT_EQ(reports().size(), 1);
  EXPECT_EQ(reports()[0]["events"][0], Json::parse(R"({"app":"swiggy","kind":"tapped","since":"2026-03-01T09:00:00.000Z"})"));
  // Looks through the captured events for the name, so further events or another order do not
  // break the check.
  bool opened = false;
  for (const auto& call : captures()) opened |= call.name == "app_opened";
  EXPECT_TRUE(opened);
  QWidget* sheet = nullptr;
  // A closed route can still be a child of the window, so the sheet is taken from a route that is
  // open.
  for (auto* route : host.window.findChildren<ModalRoute*>())
    if (!route->isClosed()) sheet = route->content();
  ASSERT_TRUE(sheet);
  EXPECT_TRUE(test::showsText(sheet, QStringLiteral("Connect to Swiggy")));
}

TEST_F(HomeShortcutsTest, ConnectorOrderFallsBackOnlyWhereTheServerHasNone) {
  struct Case {
    Reply reply;
    QStringList expected;
  };
  std::vector<std::pair<const char*, Case>> cases;
  cases.push_back({"404", {Reply::status(404), builtInConnectorOrder()}});
  cases.push_back({"no list", {Reply::json(Json{{"apps", "x"}}), builtInConnectorOrder()}});
  // An empty list is a valid answer and stays empty. The built-in order steps in when the route is
  // missing, when "apps" is not a list, or when the first load fails.
  cases.push_back({"empty list", {Reply::json(Json{{"apps", Json::array()}}), QStringList()}});
  cases.push_back({"503 on the first load", {Reply::status(503), builtInConnectorOrder()}});
  for (auto& [what, c] : cases) {
    services.http->on("GET", "/v1/apps/priority", c.reply);
    // A new container for each reply makes it a first load, with no order left from the round
    // before.
    Container fresh(services.overrides());
    keep.push_back(fresh.listen(connectorOrderProvider, [](const auto&) {}));
    clock.advance(5s);
    clock.flush();
    EXPECT_EQ(fresh.read(connectorOrderProvider).value(), c.expected) << what;
    keep.clear();
  }
}

TEST_F(HomeShortcutsTest, AReportIsSentOnceARefusalIsNotResentAFailureIs) {
  auto reporter = container.read(shortcutReporterProvider);
  // Replies are used up in this order: the gmail tap is accepted, the slack showing is refused,
  // and the notion tap meets the 503s before the last reply accepts it.
  services.http->on("POST", "/v1/apps/shortcuts",
                    {Reply::json(Json::object()), Reply::status(422), Reply::status(503), Reply::status(503),
                     Reply::status(503), Reply::json(Json::object())});
  reporter->tapped("gmail", t0);
  // Same app, kind and since as the line above, so it is the same report and adds neither a
  // request nor a second event.
  reporter->tapped("gmail", t0);
  clock.flush();
  ASSERT_EQ(reports().size(), 1);
  EXPECT_EQ(reports()[0], Json::parse(R"({"events":[{"app":"gmail","kind":"tapped","since":"2026-03-01T09:00:00.000Z"}]})"));
  reporter->shown({"slack"}, t0);
  clock.flush();
  // Repeats the refused report; the total of two requests, one for gmail and one for slack, shows
  // that it was not sent again.
  reporter->shown({"slack"}, t0);
  clock.flush();
  EXPECT_EQ(reports().size(), 2) << "a 422 is final";
  reporter->tapped("notion", t0);
  clock.advance(10s);
  clock.flush();
  // Taken as a baseline instead of a fixed number, so the test does not depend on how many tries
  // one failing report makes.
  const auto afterFailure = reports().size();
  reporter->tapped("notion", t0);
  clock.advance(10s);
  clock.flush();
  EXPECT_GT(reports().size(), afterFailure) << "a 503 is offered again";
  EXPECT_EQ(reports().back()["events"][0]["app"], "notion");
}

}  // namespace
}  // namespace vemba::apps_test

namespace vemba::apps_test {
namespace {

// Signed out, also for the moment a sign-out takes: no list of the feature asks the back-end anything.
TEST(AppsSignedOut, NothingIsAskedForWithoutAUser) {
  FakeClock clock;
  // No user is passed, so despite the type's name these services start signed out.
  test::SignedInServices services(std::nullopt);
  Container container(services.overrides());
  // Declared after the container so that the subscriptions are destroyed before it.
  std::vector<Subscription> keep;
  keep.push_back(container.listen(appsProvider, [](const auto&) {}));
  keep.push_back(container.listen(accountsProvider, [](const auto&) {}));
  keep.push_back(container.listen(appWaitlistProvider, [](const auto&) {}));
  keep.push_back(container.listen(inboxControlsProvider, [](const auto&) {}));
  keep.push_back(container.listen(linkWalletProvider, [](const auto&) {}));
  keep.push_back(container.listen(connectorOrderProvider, [](const auto&) {}));
  // What the home shortcuts read of other features asks nothing either.
  keep.push_back(container.listen(homeShortcutsProvider, [](const auto&) {}));
  keep.push_back(container.listen(connectionsProvider, [](const auto&) {}));
  keep.push_back(container.listen(forwardSetupProvider, [](const auto&) {}));
  keep.push_back(container.listen(savedSessionsProvider, [](const auto&) {}));
  clock.flush();
  // Listening covers the first load; an explicit refresh is a second way to reach the back-end and
  // must stay silent too.
  fireAndLog(container.read(appsProvider.notifier())->refresh(), "refresh");
  clock.flush();
  EXPECT_EQ(services.http->requests().size(), 0);
  EXPECT_EQ(container.read(appsProvider).value(), QList<ConnectedApp>());
  // Being signed out counts as loaded with nothing inside, not as loading or failed. The check
  // also guards the dereference that follows.
  ASSERT_TRUE(container.read(inboxControlsProvider).isData());
  EXPECT_FALSE(container.read(inboxControlsProvider).value()->has_value()) << "no switches without a user";
}

}  // namespace
}  // namespace vemba::apps_test
