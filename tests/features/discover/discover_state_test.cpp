/*
 * Runs the discover notifier and its reporter against a fake HTTP client and a fake clock. A test
 * registers replies, listens to discoverProvider so that the feed loads, starts a toggle or
 * refresh as a task, and then moves the clock to let replies arrive. It then checks three views of
 * the result: the task's outcome, the saved ids in the provider's state, and the requests that
 * were sent. Replies must be registered before the clock moves on to the request that needs them.
 */
#include <gtest/gtest.h>

#include "core/container/container.h"
#include "core/utils/debug_log.h"
#include "features/discover/presentation/discover_notifier.h"
#include "support/fake_clock.h"
#include "support/signed_in_container.h"
#include "support/task_outcome.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;
using Reply = FakeHttpClient::Reply;

Json feedReply(Json saved) {
  return Json{{"categories", {"Money"}},
              {"ideas", {{{"id", "a"}, {"headline", "Track"}, {"category", "Money"}}, {{"id", "b"}, {"headline", "Split"}}}},
              {"saved", std::move(saved)}};
}

Reply failure() { return Reply::json(Json{{"error", {{"code", "boom"}, {"message", "Not now"}}}}, 400); }

// The constructor builds the container from services, so services must stay declared before it.
// Members are destroyed in reverse, which ends the subscription before the container and the clock
// go.
struct DiscoverStateTest : ::testing::Test {
  DiscoverStateTest() : container(services.overrides()) {}

  DiscoverStateTest& withReports() {
    services.http->on("POST", "/v1/discover/events", Reply::json(Json::object()));
    return *this;
  }
  // The subscription is stored in keep so that listening lasts for the whole test; flushing the
  // clock then lets the feed reply arrive.
  void load(Json saved = Json::array()) {
    withReports();
    services.http->on("GET", "/v1/discover", Reply::json(feedReply(std::move(saved))));
    keep = container.listen(discoverProvider, [](const auto&) {});
    clock.flush();
  }
  std::shared_ptr<DiscoverNotifier> notifier() { return container.read(discoverProvider.notifier()); }
  QStringList saved() { return container.read(discoverProvider).value().value_or(DiscoverFeed()).saved; }
  // One request may carry several events, so the batches are flattened in sending order. This
  // lists what was sent, whatever the server answered.
  QList<Json> reported() {
    QList<Json> out;
    for (const HttpRequest& r : services.http->requestsTo("POST", "/v1/discover/events")) {
      const Json body = Json::parse(r.body.toStdString());
      for (const Json& e : body["events"]) out.append(e);
    }
    return out;
  }

  FakeClock clock;
  test::SignedInServices services;
  Container container;
  Subscription keep;
};

TEST_F(DiscoverStateTest, SavingShowsAtOnceAndReportsOnlyAfterTheServerTookIt) {
  services.http->on("PUT", "/v1/discover/saved/b", Reply::json(Json::object()).delay(200ms));
  load(Json{"a"});
  auto save = testing::start(notifier()->toggleSave("b"));
  // The second tap comes while the first PUT is still waiting out its 200ms. It ends at once
  // without an error and sends nothing, hence the single PUT counted below.
  auto again = testing::start(notifier()->toggleSave("b"));
  clock.advance(10ms);
  // At 10ms the server has not answered, yet "b" already leads the list; the report has to wait
  // for the answer.
  EXPECT_EQ(saved(), (QStringList{"b", "a"}));
  EXPECT_TRUE(again->done && !again->error);
  EXPECT_TRUE(reported().isEmpty());
  clock.advance(300ms);
  ASSERT_TRUE(save->done && !save->error);
  EXPECT_EQ(services.http->requestsTo("PUT", "/v1/discover/saved/b").size(), 1);
  EXPECT_EQ(Json::parse(services.http->requestsTo("PUT", "/v1/discover/saved/b").first().body.toStdString()), Json::object());
  EXPECT_EQ(reported(), (QList<Json>{Json{{"kind", "save"}, {"idea", "b"}}}));
}

TEST_F(DiscoverStateTest, AFailedUnsaveComesBackAtTheFrontAndIsRaised) {
  services.http->on("DELETE", "/v1/discover/saved/b", failure());
  load(Json{"a", "b"});
  auto unsave = testing::start(notifier()->toggleSave("b"));
  clock.flush();
  ASSERT_TRUE(unsave->done);
  EXPECT_TRUE(unsave->error);
  // The list began as a, b. The failed removal puts "b" back at the front, not in its old second
  // place.
  EXPECT_EQ(saved(), (QStringList{"b", "a"}));
  EXPECT_TRUE(reported().isEmpty());
  // The id is free again: a later tap sends again.
  services.http->on("DELETE", "/v1/discover/saved/b", Reply::status(204));
  auto retry = testing::start(notifier()->toggleSave("b"));
  clock.flush();
  EXPECT_TRUE(retry->done && !retry->error);
  EXPECT_EQ(saved(), (QStringList{"a"}));
  EXPECT_EQ(reported(), (QList<Json>{Json{{"kind", "unsave"}, {"idea", "b"}}}));
}

TEST_F(DiscoverStateTest, TogglingBeforeTheFeedLoadedDoesNothing) {
  services.http->on("GET", "/v1/discover", Reply::json(feedReply(Json::array())).delay(1s));
  keep = container.listen(discoverProvider, [](const auto&) {});
  auto early = testing::start(notifier()->toggleSave("a"));
  // The feed needs 1s, so at 10ms there is no saved list to toggle.
  clock.advance(10ms);
  EXPECT_TRUE(early->done && !early->error);
  clock.advance(2s);
  EXPECT_TRUE(saved().isEmpty());
  EXPECT_TRUE(services.http->requestsTo("PUT", "/v1/discover/saved/a").isEmpty());
}

TEST_F(DiscoverStateTest, RefreshLoadsAgainAndAFailedReloadKeepsTheFeed) {
  // The replies are served in turn: the first load gets "a", the first refresh "b", and the second
  // refresh the failure.
  services.http->on("GET", "/v1/discover", {Reply::json(feedReply(Json{"a"})), Reply::json(feedReply(Json{"b"})), failure()});
  keep = container.listen(discoverProvider, [](const auto&) {});
  clock.flush();
  auto first = testing::start(notifier()->refresh());
  clock.flush();
  EXPECT_TRUE(first->done && !first->error);
  EXPECT_EQ(saved(), (QStringList{"b"}));
  auto second = testing::start(notifier()->refresh());
  clock.flush();
  // A failed reload ends without an error, and the feed from the refresh before it stays.
  EXPECT_TRUE(second->done && !second->error);
  EXPECT_EQ(saved(), (QStringList{"b"}));
  EXPECT_EQ(services.http->requestsTo("GET", "/v1/discover").size(), 3);
}

TEST_F(DiscoverStateTest, ANonObjectFeedIsAFormatErrorAndAReportFailureOnlyADebugLine) {
  services.http->on("GET", "/v1/discover", Reply::json(Json::array()));
  services.http->on("POST", "/v1/discover/events", failure());
  keep = container.listen(discoverProvider, [](const auto&) {});
  clock.flush();
  const auto state = container.read(discoverProvider);
  ASSERT_TRUE(state.hasError());
  EXPECT_FALSE(state.hasValue());
  DebugLogCapture log;
  // The reporter works without a loaded feed, and its own failed request ends up in the debug log.
  container.read(discoverReporterProvider)->report(DiscoverEvent{DiscoverEventKind::open, std::nullopt, std::nullopt});
  clock.flush();
  EXPECT_TRUE(log.contains("discover report: ")) << log.lines().join('\n').toStdString();
  EXPECT_EQ(reported(), (QList<Json>{Json{{"kind", "open"}}}));
}

}  // namespace
}  // namespace vemba
