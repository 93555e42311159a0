/*
 * Checks connecting an app from start to end: the consent step, the result worked out from it, the
 * analytics sent around it, and the texts shown to the user. Pure functions are tested first,
 * partly on tables, then ConsentSheet against a fake launcher. The flow tests put a scripted page
 * in place of the real one, load the lists, start the connection and run the clock. They then
 * compare the result with the addresses opened, the requests sent and the events captured. For
 * You's cards and adding another account are tested the same way.
 */
#include "apps_fixture.h"
#include "core/network/api_exception.h"
#include "features/apps/domain/connect_outcomes.h"
#include "features/apps/presentation/apps_notifier.h"
#include "features/apps/presentation/consent_page.h"
#include "features/apps/presentation/foryou_connect.h"
#include "features/foryou/presentation/actions/foryou_connect_flow.h"
#include "support/fake_url_launcher.h"

namespace vemba::apps_test {
namespace {

Json appJson(const char* slug, bool connected) { return Json{{"slug", slug}, {"name", slug}, {"connected", connected}}; }

// A consent page that answers as told and remembers the addresses it was given.
struct ScriptedConsent : ConsentPage {
  // Read when open runs, so a test may set it at any time before that. Left alone, it stands for a
  // page handed to an outside browser.
  ConsentOutcome answer = ConsentOutcome::openedOutside;
  QStringList opened;
  QCoro::Task<ConsentOutcome> open(QString url) override {
    opened.append(url);
    co_return answer;
  }
};

// A base of its own because bases are built in the order they are listed: page must exist before
// AppsFixture's constructor receives the override that holds it. As a plain member of the test
// class it would be built only after AppsFixture.
struct ScriptedConsentHolder {
  std::shared_ptr<ScriptedConsent> page = std::make_shared<ScriptedConsent>();
};

struct ConnectFlowTest : ScriptedConsentHolder, AppsFixture {
  // The override shares the object behind page, so setting page->answer in a test body changes
  // what the flow's consent page answers later.
  ConnectFlowTest() : AppsFixture({consentPageProvider.overrideWithValue(std::shared_ptr<ConsentPage>(page))}) {}
  std::shared_ptr<AppsNotifier> apps() { return container.read(appsProvider.notifier()); }
  // Gives the properties of the first capture with that name. The result is empty both when no
  // such event was sent and when it was sent without properties.
  std::optional<Json> event(const char* name) const {
    for (const auto& call : analytics->calls)
      if (call.op == "capture" && call.name == name) return call.properties;
    return std::nullopt;
  }
};

TEST(ConnectOutcomes, ResultOfEachConsentOutcome) {
  struct Case {
    ConsentOutcome outcome;
    std::optional<QString> slug;
    bool connectedNow;
    ConnectResult expected;
  };
  const QString gmail = QStringLiteral("gmail");
  // connectedNow decides only for returned and closed with a known slug: closed while gmail is
  // connected still counts as connected. Without a slug there is nothing to look up, so returned
  // is taken as connected and closed as notConnected. The first three rows carry a flag that
  // points away from their outcome, and the outcome stands.
  const Case cases[] = {
      {ConsentOutcome::failed, gmail, true, ConnectResult::failed},
      {ConsentOutcome::alreadyConnected, gmail, false, ConnectResult::alreadyConnected},
      {ConsentOutcome::openedOutside, gmail, true, ConnectResult::openedOutside},
      {ConsentOutcome::returned, gmail, true, ConnectResult::connected},
      {ConsentOutcome::returned, gmail, false, ConnectResult::notConnected},
      {ConsentOutcome::closed, gmail, true, ConnectResult::connected},
      {ConsentOutcome::returned, std::nullopt, false, ConnectResult::connected},
      {ConsentOutcome::closed, std::nullopt, false, ConnectResult::notConnected},
  };
  for (const Case& c : cases)
    EXPECT_EQ(connectResultOf(c.outcome, c.slug, c.connectedNow), c.expected)
        << int(c.outcome) << " " << c.slug.value_or("none").toStdString();
}

TEST(ConnectOutcomes, EventPropertiesSortSlugsAndNameTheNewOnes) {
  // Both lists go in unsorted, and JSON arrays compare in order, so the expected text checks the
  // sorting too. newly_connected is after minus before: gmail, notion and slack less gmail and
  // notion leaves slack.
  const Json both = connectEventProperties(QStringLiteral("slack"), QStringList{"notion", "gmail"}, AppEntry::appPage,
                                           QStringList{"slack", "gmail", "notion"}, QStringLiteral("connected"));
  EXPECT_EQ(both, Json::parse(R"({"app":"slack","source":"app_page","result":"connected",
      "connected_apps_before":["gmail","notion"],"connected_apps_count_before":2,"first_app":false,
      "connected_apps_after":["gmail","notion","slack"],"connected_apps_count_after":3,
      "newly_connected":["slack"]})"));
  // Unknown before: no before group, no first_app, no newly_connected.
  const Json unknown = connectEventProperties(std::nullopt, std::nullopt, AppEntry::forYou, QStringList{"gmail"});
  EXPECT_EQ(unknown, Json::parse(R"({"source":"for_you","connected_apps_after":["gmail"],"connected_apps_count_after":1})"));
  // An empty list is a known state, unlike nullopt: nothing was connected before, so this app is
  // the first.
  EXPECT_EQ(connectEventProperties(QStringLiteral("x"), QStringList(), AppEntry::chat)["first_app"], true);
}

TEST(ConnectOutcomes, FeedbackLines) {
  using K = ConnectFeedback::Kind;
  EXPECT_EQ(connectFeedback("Gmail", ConnectResult::connected), (ConnectFeedback{K::success, "Gmail is connected."}));
  EXPECT_EQ(connectFeedback("Gmail", ConnectResult::alreadyConnected),
            (ConnectFeedback{K::success, "Gmail is already connected."}));
  EXPECT_EQ(connectFeedback("Gmail", ConnectResult::notConnected), std::nullopt);
  EXPECT_EQ(connectFeedback("The app", ConnectResult::openedOutside),
            (ConnectFeedback{K::info, "Finish signing in to The app in your browser, then come back."}));
  EXPECT_EQ(connectFeedback("Gmail", ConnectResult::failed),
            (ConnectFeedback{K::error, "Couldn't open the sign-in page for Gmail."}));
  EXPECT_EQ(addAccountFeedback("Gmail", QString("b@x.com"), AddAccountOutcome::added),
            (ConnectFeedback{K::success, "b@x.com is connected."}));
  EXPECT_EQ(addAccountFeedback("Gmail", std::nullopt, AddAccountOutcome::alreadyConnected),
            (ConnectFeedback{K::info, "That account is already connected."}));
  // The error code selects this sentence; the exception's own text, limit, does not appear in it.
  EXPECT_EQ(addAccountFailure(std::make_exception_ptr(ApiException("limit", 409, QString("too_many_accounts"))), "Gmail"),
            "You can connect up to 6 accounts.");
}

TEST(ConsentSheetTest, OnlyWebAddressesWithAHostReachTheBrowser) {
  struct Case {
    const char* url;
    bool launcherAnswers;
    ConsentOutcome expected;
  };
  const Case cases[] = {
      {"https://connect.example.com/consent?x=1", true, ConsentOutcome::openedOutside},
      {"  http://connect.example.com/c  ", true, ConsentOutcome::openedOutside},
      {"https://connect.example.com/c", false, ConsentOutcome::failed},
      {"mailto:someone@example.com", true, ConsentOutcome::failed},
      {"tel:+15550100", true, ConsentOutcome::failed},
      {"https:///nohost", true, ConsentOutcome::failed},
      {"javascript:alert(1)", true, ConsentOutcome::failed},
      {"", true, ConsentOutcome::failed},
  };
  FakeClock clock;
  for (const Case& c : cases) {
    auto launcher = std::make_shared<FakeUrlLauncher>();
    launcher->openResult = c.launcherAnswers;
    ConsentSheet sheet(launcher);
    auto outcome = testing::start(sheet.open(QString::fromUtf8(c.url)));
    clock.flush();
    EXPECT_EQ(outcome->value, c.expected) << c.url;
    // The launcher must have been called in two kinds of row: it opened the page, or it was asked
    // and refused. Only the third row has launcherAnswers false, so it expects one call although
    // its outcome is failed, while the mailto row expects none.
    const bool web = c.expected == ConsentOutcome::openedOutside || !c.launcherAnswers;
    ASSERT_EQ(launcher->opened.size(), web ? 1 : 0) << c.url;
    if (web) {
      EXPECT_EQ(launcher->opened[0].second, LaunchMode::externalApplication);
    }
  }
}

TEST_F(ConnectFlowTest, AlreadyConnectedReplyOpensNoPageWhateverItsUrl) {
  services.http->on("GET", "/v1/apps", Reply::json(appsList({appJson("gmail", true)})));
  for (const Json& reply : {Json{{"alreadyConnected", true}, {"url", "https://c.example/x"}},
                            Json{{"alreadyConnected", false}, {"url", ""}}}) {
    services.http->on("POST", "/v1/apps/gmail/connect", Reply::json(reply));
    load(appsProvider);
    // The request log keeps growing over both passes of the loop, so the reload is counted from
    // here and not from zero.
    const auto fetchesBefore = services.http->requestsTo("GET", "/v1/apps").size();
    auto result = testing::start(apps()->connectInApp("gmail", AppEntry::appPage));
    clock.flush();
    EXPECT_EQ(result->value, ConnectResult::alreadyConnected) << reply.dump();
    EXPECT_TRUE(page->opened.isEmpty());
    EXPECT_EQ(services.http->requestsTo("GET", "/v1/apps").size(), fetchesBefore + 1) << "the list loads again";
    EXPECT_EQ((*event("app_connect_result"))["result"], "alreadyConnected");
  }
}

TEST_F(ConnectFlowTest, DesktopOpenGivesOpenedOutsideAndRefreshesOnce) {
  services.http->on("GET", "/v1/apps", Reply::json(appsList({appJson("gmail", true), appJson("slack", false)})));
  services.http->on("POST", "/v1/apps/slack/connect",
                    Reply::json(Json{{"alreadyConnected", false}, {"url", "https://consent.example/slack"}}));
  load(appsProvider);
  auto result = testing::start(apps()->connectInApp("slack", AppEntry::appPage));
  clock.flush();
  EXPECT_EQ(result->value, ConnectResult::openedOutside);
  EXPECT_EQ(page->opened, QStringList{"https://consent.example/slack"});
  EXPECT_EQ(services.http->requestsTo("GET", "/v1/apps").size(), 2);
  const Json started = *event("app_connect_started");
  EXPECT_EQ(started["connected_apps_before"], Json::parse(R"(["gmail"])"));
  const Json done = *event("app_connect_result");
  EXPECT_EQ(done["result"], "openedOutside");
  // gmail is the only connected app before and after, so the difference is an empty array. The key
  // is present because the before list is known. connected_at is absent, as openedOutside does not
  // yet mean connected.
  EXPECT_EQ(done["newly_connected"], Json::array());
  EXPECT_TRUE(done.contains("duration_seconds"));
  EXPECT_FALSE(done.contains("connected_at"));
}

TEST_F(ConnectFlowTest, AFailedConnectRequestIsReportedAndRaised) {
  services.http->on("GET", "/v1/apps", Reply::json(appsList({appJson("slack", false)})));
  services.http->on("POST", "/v1/apps/slack/connect", Reply::json(Json{{"error", {{"code", "boom"}}}}, 400));
  load(appsProvider);
  auto result = testing::start(apps()->connectInApp("slack", AppEntry::chat));
  clock.flush();
  ASSERT_TRUE(result->errorAs<ApiException>());
  EXPECT_TRUE(event("app_connect_started"));
  // A started report is matched by a result report even when the request fails, with the server's
  // code as its error. The failure is also raised, so the caller can still show it.
  const Json done = *event("app_connect_result");
  EXPECT_EQ(done["result"], "failed");
  EXPECT_EQ(done["error"], "boom");
  EXPECT_TRUE(page->opened.isEmpty());
}

// The list has not loaded when the consent page is opened: the start report waits for the first load,
// and when that load fails the reports carry no before group at all.
TEST_F(ConnectFlowTest, BeforeWaitsForTheFirstLoadOrStaysUnknown) {
  // The good list is the fourth reply, so it can be reached only after three requests have failed.
  // Advancing 10 seconds lets waits of up to that length between requests pass. With no slug,
  // returned alone yields connected, whatever the list says.
  services.http->on("GET", "/v1/apps", {Reply::status(503), Reply::status(503), Reply::status(503),
                                         Reply::json(appsList({appJson("gmail", false)}))});
  keep.push_back(container.listen(appsProvider, [](const auto&) {}));
  page->answer = ConsentOutcome::returned;
  auto result = testing::start(apps()->openConsent("https://consent.example/g", std::nullopt, AppEntry::forYou));
  clock.flush();
  clock.advance(10s);
  clock.flush();
  EXPECT_EQ(result->value, ConnectResult::connected);
  const Json started = *event("app_connect_started");
  EXPECT_FALSE(started.contains("connected_apps_before"));
  EXPECT_FALSE(started.contains("first_app"));
  EXPECT_FALSE((*event("app_connect_result")).contains("newly_connected"));
}

TEST_F(ConnectFlowTest, ReturnedWithTheSlugConnectedCountsAsConnected) {
  // The before group comes from the first reply and the after group from the reload once the page
  // has answered. gmail going from off to on between the two is what puts it in newly_connected.
  services.http->on("GET", "/v1/apps", {Reply::json(appsList({appJson("gmail", false)})),
                                         Reply::json(appsList({appJson("gmail", true)}))});
  load(appsProvider);
  page->answer = ConsentOutcome::returned;
  auto result = testing::start(apps()->openConsent("https://consent.example/g", QString("gmail"), AppEntry::appPage));
  clock.flush();
  EXPECT_EQ(result->value, ConnectResult::connected);
  const Json done = *event("app_connect_result");
  EXPECT_EQ(done["newly_connected"], Json::parse(R"(["gmail"])"));
  EXPECT_TRUE(done.contains("connected_at"));
  EXPECT_TRUE(done["$set_once"].contains("first_connected_at"));
}

// For You's cards connect through this flow once start-up installs it.
struct ForYouThroughAppsTest : ScriptedConsentHolder, AppsFixture {
  // Both overrides have to be given at construction: the scripted page, and the one that routes
  // For You's connect flow through the apps code. page belongs to the first base, so it is ready
  // here.
  ForYouThroughAppsTest()
      : AppsFixture({consentPageProvider.overrideWithValue(std::shared_ptr<ConsentPage>(page)),
                     appsForYouConnectOverride()}) {}
};

TEST_F(ForYouThroughAppsTest, ACardsConsentStepIsTheAppsOwn) {
  services.http->on("GET", "/v1/apps", {Reply::json(appsList({appJson("gmail", false)})),
                                         Reply::json(appsList({appJson("gmail", true)}))});
  load(appsProvider);
  std::shared_ptr<ForYouConnectFlow> flow = container.read(forYouConnectFlowProvider);
  EXPECT_EQ(flow->connectedAppName("gmail"), std::nullopt);
  page->answer = ConsentOutcome::returned;
  auto result = testing::start(flow->openConsent(nullptr, "https://consent.example/g", "gmail"));
  clock.flush();
  EXPECT_EQ(result->value, ForYouConnectResult::connected);
  EXPECT_EQ(page->opened, QStringList{"https://consent.example/g"});
  bool reported = false;
  for (const auto& call : analytics->calls)
    if (call.op == "capture" && call.name == "app_connect_result") reported = call.properties && (*call.properties)["source"] == "for_you";
  EXPECT_TRUE(reported) << "analytics names For You as the source";
  // The name now comes from the reloaded list, where appJson made it equal to the slug. The same
  // call gave nothing earlier because gmail was listed but not connected.
  EXPECT_EQ(flow->connectedAppName("gmail"), QStringLiteral("gmail"));
}

struct AddAnotherTest : ConnectFlowTest {
  std::shared_ptr<AccountsNotifier> accounts() { return container.read(accountsProvider.notifier()); }
  static Json account(const char* id) {
    return Json{{"id", id}, {"provider", "google"}, {"address", std::string(id) + "@x.com"}, {"apps", {"gmail"}}};
  }
};

TEST_F(AddAnotherTest, EmptyUrlReloadsBothListsAndIsAlreadyConnected) {
  services.http->on("GET", "/v1/apps", Reply::json(appsList({appJson("gmail", true)})));
  services.http->on("GET", "/v1/accounts", Reply::json(Json{{"items", {account("a1")}}}));
  services.http->on("POST", "/v1/apps/gmail/connect", Reply::json(Json{{"alreadyConnected", false}, {"url", ""}}));
  load(appsProvider);
  load(accountsProvider);
  auto result = testing::start(accounts()->addAnother("gmail", AppEntry::appPage));
  clock.flush();
  EXPECT_EQ(result->value->second, AddAccountOutcome::alreadyConnected);
  // gmail is connected already, so the request has to say through another that a further account
  // is wanted. The empty url then leaves no page to open, and the outcome is alreadyConnected
  // although the reply's flag is false.
  EXPECT_EQ(bodyOf(services.http->requestsTo("POST", "/v1/apps/gmail/connect")[0])["another"], true);
  EXPECT_EQ(services.http->requestsTo("GET", "/v1/accounts").size(), 2);
  const Json added = *event("app_account_added");
  EXPECT_EQ(added["outcome"], "alreadyConnected");
  EXPECT_TRUE(added.contains("duration_seconds"));
}

TEST_F(AddAnotherTest, ReturnedGivesTheAddressOfTheNewAccount) {
  services.http->on("GET", "/v1/apps", Reply::json(appsList({appJson("gmail", true)})));
  services.http->on("GET", "/v1/accounts", {Reply::json(Json{{"items", {account("a1")}}}),
                                             Reply::json(Json{{"items", {account("a1"), account("b2")}}})});
  services.http->on("POST", "/v1/apps/gmail/connect", Reply::json(Json{{"url", "https://consent.example/more"}}));
  page->answer = ConsentOutcome::returned;
  load(appsProvider);
  load(accountsProvider);
  auto result = testing::start(accounts()->addAnother("gmail", AppEntry::appPage));
  clock.flush();
  EXPECT_EQ(result->value, (std::pair<std::optional<QString>, AddAccountOutcome>{QString("b2@x.com"),
                                                                                  AddAccountOutcome::added}));
}

TEST_F(AddAnotherTest, TheAccountLimitIsReportedAndRaised) {
  services.http->on("GET", "/v1/apps", Reply::json(appsList({appJson("gmail", true)})));
  services.http->on("GET", "/v1/accounts", Reply::json(Json{{"items", {account("a1")}}}));
  services.http->on("POST", "/v1/apps/gmail/connect",
                    Reply::json(Json{{"error", {{"code", "too_many_accounts"}, {"message", "no"}}}}, 409));
  load(appsProvider);
  load(accountsProvider);
  auto result = testing::start(accounts()->addAnother("gmail", AppEntry::appPage));
  clock.flush();
  ASSERT_TRUE(result->errorAs<ApiException>());
  EXPECT_EQ(addAccountFailure(result->error, "Gmail"), "You can connect up to 6 accounts.");
  const Json added = *event("app_account_added");
  // The whole object is compared, so this also fixes what is left out: a failed request reports no
  // duration_seconds, while the empty url case above does.
  EXPECT_EQ(added, Json::parse(R"({"app":"gmail","source":"app_page","outcome":"failed","error":"too_many_accounts"})"));
}

}  // namespace
}  // namespace vemba::apps_test
