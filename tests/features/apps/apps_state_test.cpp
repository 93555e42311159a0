/*
 * Checks how the app list, the account list and the waiting set change when loads, refreshes,
 * pushed events and user actions overlap. A typical test scripts HTTP replies by method and path,
 * loads a provider, starts a task without waiting for it, and moves a fake clock so that replies
 * land at chosen moments. Assertions then read the provider's state, the requests sent and the
 * analytics captures. Replies given as a list answer successive requests in order, so the order in
 * which a test starts its requests decides which data each one gets.
 */
#include "apps_fixture.h"
#include "core/network/api_exception.h"
#include "core/utils/debug_log.h"
#include "core/utils/error_text.h"
#include "features/apps/data/apps_api.h"
#include "features/apps/presentation/app_events.h"
#include "features/apps/presentation/apps_notifier.h"

namespace vemba::apps_test {
namespace {

Json app(const char* slug, bool connected, const char* name = "") {
  return Json{{"slug", slug}, {"name", name}, {"connected", connected}};
}

Json appsReply(std::initializer_list<Json> items) { return Json{{"items", Json(items)}}; }

Json account(const char* id, std::initializer_list<const char*> apps, const char* group = "personal") {
  // Starting from an explicit array matters when apps is empty: a default Json is null, and with
  // nothing pushed the reply would carry null instead of [].
  Json list = Json::array();
  for (const char* a : apps) list.push_back(a);
  return Json{{"id", id}, {"provider", "google"}, {"address", std::string(id) + "@example.com"}, {"group", group},
              {"apps", list}};
}

struct AppsStateTest : AppsFixture {
  std::optional<QList<ConnectedApp>> apps() { return container.read(appsProvider).value(); }
  std::optional<QList<Account>> accounts() { return container.read(accountsProvider).value(); }
  // Folds slug and flag into one string, so a single comparison checks membership, order and
  // connection: gmail connected and slack not gives gmail+, slack-. A provider without a list
  // gives an empty result too.
  QStringList connectedSlugs() {
    QStringList out;
    for (const ConnectedApp& a : apps().value_or(QList<ConnectedApp>()))
      out.append(a.slug + (a.connected ? "+" : "-"));
    return out;
  }
  std::shared_ptr<AppsNotifier> appsNotifier() { return container.read(appsProvider.notifier()); }
  std::shared_ptr<AccountsNotifier> accountsNotifier() { return container.read(accountsProvider.notifier()); }
};

TEST_F(AppsStateTest, UpsertReplacesInPlaceOrAppends) {
  services.http->on("GET", "/v1/apps", Reply::json(appsReply({app("gmail", false), app("slack", false)})));
  load(appsProvider);
  // gmail is known, so it keeps index 0 and takes its new name. notion is unknown and goes to the
  // end. The record without a slug cannot be matched and is ignored, which leaves three entries.
  applyAppUpdated(container, app("gmail", true, "Gmail"));
  applyAppUpdated(container, app("notion", true));
  applyAppUpdated(container, Json{{"name", "no slug"}});
  EXPECT_EQ(connectedSlugs(), (QStringList{"gmail+", "slack-", "notion+"}));
  EXPECT_EQ(apps()->at(0).name, "Gmail");
}

// Nothing has read either provider yet. Creating one just to apply an event would start a fetch
// for a list that nothing uses, so events and resyncs must leave both uncreated and send no
// request.
TEST_F(AppsStateTest, EventsReachOnlyListsThatExist) {
  applyAppUpdated(container, app("gmail", true));
  applyAccountsUpdated(container, {account("a1", {"gmail"})});
  refreshAppsAfterResync(container);
  refreshAccountsAfterResync(container);
  clock.flush();
  EXPECT_FALSE(container.exists(appsProvider));
  EXPECT_FALSE(container.exists(accountsProvider));
  EXPECT_TRUE(services.http->requests().isEmpty());
}

// A fetch that began before an event carries older data than the event: the event's record stays.
TEST_F(AppsStateTest, ARefreshStartedBeforeAnEventKeepsTheEventsApp) {
  // The replies serve the load, the overlapping refresh and the last refresh. Counting from the
  // start of the overlapping refresh, the events arrive at 100 ms, its reply is due at 200 ms, and
  // the check runs at 300 ms. The second and third replies carry the same data, so the two
  // different results below come from timing alone.
  services.http->on("GET", "/v1/apps",
                    {Reply::json(appsReply({app("gmail", false), app("slack", false)})),
                     Reply::json(appsReply({app("gmail", false), app("slack", true)})).delay(200ms),
                     Reply::json(appsReply({app("gmail", false), app("slack", true)}))});
  load(appsProvider);

  auto refreshed = testing::start(appsNotifier()->refresh());
  clock.advance(100ms);
  applyAppUpdated(container, app("gmail", true));
  applyAppUpdated(container, app("granola_mcp", true));
  clock.advance(200ms);
  ASSERT_TRUE(refreshed->done);
  // The fetch brings slack's change; gmail and granola stay as the events left them.
  EXPECT_EQ(connectedSlugs(), (QStringList{"gmail+", "slack+", "granola_mcp+"}));

  // A fetch that began after the events is newer than them.
  testing::start(appsNotifier()->refresh());
  clock.flush();
  // granola_mcp is gone and gmail is off again. An event outranks only fetches already under way;
  // if it outranked later ones too, an app removed on the server would stay in the list.
  EXPECT_EQ(connectedSlugs(), (QStringList{"gmail-", "slack+"}));
}

TEST_F(AppsStateTest, AnEventDuringTheFirstLoadLandsOnTheLoadedList) {
  services.http->on("GET", "/v1/apps", Reply::json(appsReply({app("gmail", false)})).delay(100ms));
  // Listening starts the first request, and the clock is then moved by hand: the event comes at 50
  // ms, the reply at 100 ms. The reply says gmail is not connected, so gmail+ shows that the event
  // was kept until there was a list to apply it to.
  keep.push_back(container.listen(appsProvider, [](const auto&) {}));
  clock.advance(50ms);
  applyAppUpdated(container, app("gmail", true));
  clock.advance(100ms);
  EXPECT_EQ(connectedSlugs(), (QStringList{"gmail+"}));
}

TEST_F(AppsStateTest, AnOlderReplyLandingAfterANewerOneIsDropped) {
  // The first refresh is answered after 300 ms and the second after 50 ms. At 100 ms the newer
  // reply is in place; by 400 ms the older one has landed too and must not turn gmail off again.
  // The order in which requests started decides, not the order of arrival.
  services.http->on("GET", "/v1/apps",
                    {Reply::json(appsReply({app("gmail", false)})),
                     Reply::json(appsReply({app("gmail", false)})).delay(300ms),
                     Reply::json(appsReply({app("gmail", true)})).delay(50ms)});
  load(appsProvider);
  testing::start(appsNotifier()->refresh());
  testing::start(appsNotifier()->refresh());
  clock.advance(100ms);
  EXPECT_EQ(connectedSlugs(), (QStringList{"gmail+"}));
  clock.advance(300ms);
  EXPECT_EQ(connectedSlugs(), (QStringList{"gmail+"}));
}

TEST_F(AppsStateTest, AFailedRefreshKeepsTheListAndWritesOneLine) {
  services.http->on("GET", "/v1/apps",
                    {Reply::json(appsReply({app("gmail", true)})),
                     Reply::json(Json{{"error", {{"code", "busy"}, {"message", "Try later"}}}}, 400)});
  load(appsProvider);
  DebugLogCapture log;
  auto refreshed = testing::start(appsNotifier()->refresh());
  clock.flush();
  EXPECT_TRUE(refreshed->done && !refreshed->error);
  EXPECT_TRUE(container.read(appsProvider).isData());
  EXPECT_EQ(connectedSlugs(), (QStringList{"gmail+"}));
  EXPECT_TRUE(log.contains("[apps] load failed: 400 busy Try later")) << log.lines().join("\n").toStdString();
  // The same failure again soon after is not written twice.
  testing::start(appsNotifier()->refresh());
  clock.flush();
  EXPECT_EQ(log.lines().filter("[apps] load failed").size(), 1);
}

TEST_F(AppsStateTest, WithoutAListTheFailureShows) {
  services.http->on("GET", "/v1/apps", Reply::status(400));
  load(appsProvider);
  EXPECT_TRUE(container.read(appsProvider).hasError());
  // With no earlier list to fall back on, the provider keeps its error. The refresh task itself
  // still completes normally, so a failure has to be read from the provider's state and not from
  // the task.
  auto refreshed = testing::start(appsNotifier()->refresh());
  clock.flush();
  EXPECT_TRUE(refreshed->done && !refreshed->error);
  EXPECT_TRUE(container.read(appsProvider).hasError());
  EXPECT_FALSE(container.read(appsProvider).hasValue());
}

TEST_F(AppsStateTest, DisconnectTellsAnalyticsThenLoadsAgain) {
  services.http->on("GET", "/v1/apps",
                    {Reply::json(appsReply({app("google cal", true)})), Reply::json(appsReply({app("google cal", false)}))});
  services.http->on("DELETE", "/v1/apps/google cal", Reply::status(204));
  load(appsProvider);
  auto done = testing::start(appsNotifier()->disconnect("google cal"));
  clock.flush();
  ASSERT_TRUE(done->done && !done->error) << errorText(done->error).toStdString();
  EXPECT_EQ(connectedSlugs(), (QStringList{"google cal-"}));
  // The fake matches the decoded path, while the address sent must carry the space as %20.
  // value(0) gives a default request when none was sent, so the check fails instead of reading
  // past the end.
  EXPECT_EQ(services.http->requestsTo("DELETE", "/v1/apps/google cal").value(0).url.toString(QUrl::FullyEncoded),
            "https://api.test/v1/apps/google%20cal");
  EXPECT_EQ(AppsApi::path("x/y"), "/v1/apps/x%2Fy");
  EXPECT_EQ(AccountsApi::path("x/y"), "/v1/accounts/x%2Fy");
  ASSERT_EQ(captures().size(), 1);
  EXPECT_EQ(captures()[0].name, "app_disconnected");
  EXPECT_EQ(captures()[0].properties, (Json{{"app", "google cal"}}));
}

TEST_F(AppsStateTest, AFailedDisconnectReachesTheCallerWithoutAnEvent) {
  services.http->on("GET", "/v1/apps", Reply::json(appsReply({app("gmail", true)})));
  services.http->on("DELETE", "/v1/apps/gmail", Reply::status(400));
  load(appsProvider);
  auto done = testing::start(appsNotifier()->disconnect("gmail"));
  clock.flush();
  EXPECT_TRUE(done->errorAs<ApiException>());
  EXPECT_TRUE(captures().isEmpty());
  EXPECT_EQ(services.http->requestsTo("GET", "/v1/apps").size(), 1);
}

TEST_F(AppsStateTest, AReplyForThePreviousUserIsDropped) {
  // The refresh belongs to the earlier user and is due at 200 ms. The sign-in at 50 ms makes the
  // provider fetch again and take the third reply, due at 100 ms. By 350 ms both have landed, and
  // u1-only must not have replaced slack although it came last.
  services.http->on("GET", "/v1/apps",
                    {Reply::json(appsReply({app("gmail", false)})), Reply::json(appsReply({app("u1-only", true)})).delay(200ms),
                     Reply::json(appsReply({app("slack", true)})).delay(50ms)});
  load(appsProvider);
  testing::start(appsNotifier()->refresh());
  clock.advance(50ms);
  services.auth->signInAs("u2");
  clock.advance(300ms);
  EXPECT_EQ(connectedSlugs(), (QStringList{"slack+"}));
}

TEST_F(AppsStateTest, AccountsMissingEndpointReadsAsNoAccounts) {
  services.http->on("GET", "/v1/accounts", Reply::status(404));
  load(accountsProvider);
  ASSERT_TRUE(container.read(accountsProvider).isData());
  EXPECT_TRUE(accounts()->isEmpty());
}

TEST_F(AppsStateTest, AnAccountsEventDuringARefreshWins) {
  services.http->on("GET", "/v1/accounts",
                    {Reply::json(Json{{"items", {account("a1", {"gmail"})}}}),
                     Reply::json(Json{{"items", {account("a1", {"gmail"})}}}).delay(200ms)});
  load(accountsProvider);
  testing::start(accountsNotifier()->refresh());
  clock.advance(100ms);
  // The event carries a list of accounts rather than one record. The bare string still takes a
  // slot, which is why two accounts are expected, and a1 keeps slack although the reply landing at
  // 200 ms lacks it.
  applyAccountsUpdated(container, {account("a1", {"gmail", "slack"}), Json("junk")});
  clock.advance(200ms);
  ASSERT_EQ(accounts()->size(), 2);
  EXPECT_EQ(accounts()->at(0).apps, (QStringList{"gmail", "slack"}));
}

TEST_F(AppsStateTest, DisconnectingAnAccountDropsItAtOnceAndLoadsBothLists) {
  services.http->on("GET", "/v1/accounts",
                    {Reply::json(Json{{"items", {account("a1", {"gmail"}), account("a2", {"slack"})}}}),
                     Reply::json(Json{{"items", {account("a2", {"slack"})}}}).delay(100ms)});
  services.http->on("GET", "/v1/apps", Reply::json(appsReply({app("gmail", false)})).delay(100ms));
  services.http->on("DELETE", "/v1/accounts/a1", Reply::status(204));
  load(accountsProvider);
  load(appsProvider);
  auto done = testing::start(accountsNotifier()->disconnect("a1"));
  // This flush answers the DELETE while both reloads still wait for their 100 ms. a1 has already
  // left the list, yet the task is not done: it finishes only when the reloads are back, after the
  // advance below.
  clock.flush();
  ASSERT_EQ(accounts()->size(), 1);
  EXPECT_EQ(accounts()->at(0).id, "a2");
  EXPECT_FALSE(done->done);
  clock.advance(100ms);
  EXPECT_TRUE(done->done && !done->error);
  EXPECT_EQ(services.http->requestsTo("GET", "/v1/apps").size(), 2);
  EXPECT_EQ(services.http->requestsTo("GET", "/v1/accounts").size(), 2);
  ASSERT_EQ(captures().size(), 1);
  EXPECT_EQ(captures()[0].name, "app_account_disconnected");
  EXPECT_FALSE(captures()[0].properties.has_value());
}

TEST_F(AppsStateTest, AGroupChangeReplacesTheOneAccountWithoutReloading) {
  services.http->on("GET", "/v1/accounts", {Reply::json(Json{{"items", {account("a1", {}), account("a2", {})}}})});
  services.http->on("PATCH", "/v1/accounts/a2", Reply::json(account("a2", {"slack"}, "work")));
  load(accountsProvider);
  testing::start(accountsNotifier()->setGroup("a2", AccountGroup::work));
  clock.flush();
  EXPECT_EQ(bodyOf(services.http->lastRequest()), (Json{{"group", "work"}}));
  // The account in the PATCH reply takes the place of the one with the same id, so a2 stays at
  // index 1 and a1 is untouched. With one GET in total, the new group cannot have come from a
  // reload.
  EXPECT_EQ(accounts()->at(1).group, AccountGroup::work);
  EXPECT_EQ(accounts()->at(0).id, "a1");
  EXPECT_EQ(services.http->requestsTo("GET", "/v1/accounts").size(), 1);
  EXPECT_EQ(captures()[0].properties, (Json{{"group", "work"}}));
}

TEST_F(AppsStateTest, AGroupChangeWithoutAListLeavesAnEmptyList) {
  services.http->on("GET", "/v1/accounts", Reply::status(400));
  services.http->on("PATCH", "/v1/accounts/a1", Reply::json(account("a1", {}, "work")));
  load(accountsProvider);
  // The account in the reply is not inserted, as there is no entry with its id to replace. The
  // provider still moves from error to data, so the list now reads as empty rather than failed.
  testing::start(accountsNotifier()->setGroup("a1", AccountGroup::work));
  clock.flush();
  ASSERT_TRUE(container.read(accountsProvider).isData());
  EXPECT_TRUE(accounts()->isEmpty());
}

TEST_F(AppsStateTest, FallbacksGoOutThenTheListLoadsAgain) {
  services.http->on("GET", "/v1/accounts", Reply::json(Json{{"items", {account("a1", {})}}}));
  services.http->on("POST", "/v1/accounts/a1/fallbacks", Reply::json(Json::object()));
  services.http->on("DELETE", "/v1/accounts/a1/fallbacks/google cal", Reply::status(204));
  load(accountsProvider);
  auto used = testing::start(accountsNotifier()->useFallback("a1", "gmail", "a2"));
  clock.flush();
  EXPECT_EQ(bodyOf(services.http->requestsTo("POST", "/v1/accounts/a1/fallbacks").value(0)),
            (Json{{"app", "gmail"}, {"use", "a2"}}));
  auto stopped = testing::start(accountsNotifier()->stopFallback("a1", "google cal"));
  clock.flush();
  EXPECT_TRUE(used->done && !used->error);
  EXPECT_TRUE(stopped->done && !stopped->error);
  EXPECT_EQ(services.http->requestsTo("GET", "/v1/accounts").size(), 3);
  ASSERT_EQ(captures().size(), 2);
  EXPECT_EQ(captures()[0].name, "app_fallback_used");
  EXPECT_EQ(captures()[1].name, "app_fallback_stopped");
  EXPECT_EQ(captures()[1].properties, (Json{{"app", "google cal"}}));
}

TEST_F(AppsStateTest, TheWaitingSetReadsTextsAndJoiningKeepsOneId) {
  // Odd replies do not raise: a missing key, or a plain string in place of the array, gives an
  // empty set, and the number in [1, "calm"] is skipped while the text beside it is kept.
  const std::pair<Json, QSet<QString>> cases[] = {
      {Json{{"items", Json::array()}}, {}},
      {Json{{"waitlisted", "calm"}}, {}},
      {Json{{"waitlisted", {1, "calm"}}}, {"calm"}},
  };
  for (const auto& [reply, expected] : cases) EXPECT_EQ(AppsApi::waitlistedOf(reply), expected) << reply.dump();

  services.http->on("GET", "/v1/apps", Reply::json(Json{{"waitlisted", {"whoop"}}}));
  services.http->on("POST", "/v1/apps/calm/interest", Reply::json(Json::object()));
  load(appWaitlistProvider);
  auto notifier = container.read(appWaitlistProvider.notifier());
  testing::start(notifier->join("calm"));
  testing::start(notifier->join("calm"));
  clock.flush();
  EXPECT_EQ(*container.read(appWaitlistProvider).value(), (QSet<QString>{"whoop", "calm"}));
  EXPECT_EQ(bodyOf(services.http->lastRequest()), Json::object());
  EXPECT_EQ(captures()[0].properties, (Json{{"app", "calm"}}));
}

TEST_F(AppsStateTest, AppsApiGetTurnsOnlyNotFoundIntoNothing) {
  services.http->on("GET", "/v1/apps/gmail", Reply::json(app("gmail", true)));
  services.http->on("GET", "/v1/apps/gone", Reply::status(404));
  services.http->on("GET", "/v1/apps/bad", Reply::status(400));
  // The scripted server returns the request body as the url, so comparing the url checks what
  // connect sent: {} for a plain call and {"another":true} for a further account. The reply has no
  // alreadyConnected key, which reads as false.
  services.http->on("POST", "/v1/apps/gmail/connect",
                    [](const HttpRequest& r) { return Reply::json(Json{{"url", bodyOf(r).dump()}}); });
  auto api = container.read(appsApiProvider);
  auto found = testing::start(api->get("gmail"));
  auto gone = testing::start(api->get("gone"));
  auto bad = testing::start(api->get("bad"));
  auto first = testing::start(api->connect("gmail"));
  auto another = testing::start(api->connect("gmail", true));
  clock.flush();
  // There are two layers of optional: the outer one says that the task finished with a value, the
  // inner one whether the app exists. A 404 gives a value holding nothing, while a 400 raises.
  EXPECT_TRUE(found->value && *found->value && (*found->value)->connected);
  EXPECT_TRUE(gone->value && !*gone->value);
  EXPECT_TRUE(bad->errorAs<ApiException>());
  EXPECT_EQ(first->value, (ConnectStart{false, "{}"}));
  EXPECT_EQ(another->value, (ConnectStart{false, R"({"another":true})"}));
}

TEST_F(AppsStateTest, MultipleAccountsFollowTheAccountFlag) {
  services.http->on("GET", "/v1/me",
                    Reply::json(Json{{"id", "u1"}, {"access", {{"state", "active"}}}, {"ui", {{"multiAccount", true}}}})
                        .delay(100ms));
  keep.push_back(container.listen(multiAccountOnProvider, [](const auto&) {}));
  EXPECT_FALSE(container.read(multiAccountOnProvider));
  clock.advance(200ms);
  EXPECT_TRUE(container.read(multiAccountOnProvider));
}

}  // namespace
}  // namespace vemba::apps_test
