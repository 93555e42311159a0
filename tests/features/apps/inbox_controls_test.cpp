/*
 * Drives the inbox switches through their notifier against scripted back-end replies. A change
 * shows at once, goes out as a PUT after the one before it, and then stays or falls back according
 * to the answer. Replies are delayed and the fake clock is moved in steps, so the tests can look
 * at the state while a change is pending. A test that expects a change to be sent must load the
 * controls first, because a change made during loading is dropped.
 */
#include "apps_fixture.h"
#include "core/network/api_exception.h"
#include "features/apps/presentation/inbox_controls_notifier.h"
#include "features/foryou/presentation/foryou_notifier.h"

namespace vemba::apps_test {
namespace {

const QString kPath = QStringLiteral("/v1/inbox/controls");

struct InboxControlsTest : AppsFixture {
  std::shared_ptr<InboxControlsNotifier> notifier() { return container.read(inboxControlsProvider.notifier()); }
  // Two layers are folded into one: no value yet, and a loaded value without controls, both come
  // back empty. Tests that must tell them apart also look at the provider's own state.
  std::optional<InboxControls> shown() {
    auto value = container.read(inboxControlsProvider).value();
    return value ? *value : std::nullopt;
  }
  // Throws if there are no controls, so use it after a load that delivered some.
  bool moneyShown() { return shown().value().money; }
};

TEST_F(InboxControlsTest, TwoChangesGoOutInOrderAndTheNewestPendingValueShows) {
  services.http->on("GET", kPath, Reply::json(Json::object()));
  // Echoes the requested value after 100 ms, which gives each change its own confirmation and
  // leaves time to look in between.
  services.http->on("PUT", kPath, [](const HttpRequest& r) {
    return Reply::json(Json{{"money", bodyOf(r)["money"]}}).delay(100ms);
  });
  load(inboxControlsProvider);
  auto on = testing::start(notifier()->set(InboxClass::money, true));
  EXPECT_TRUE(moneyShown());
  auto off = testing::start(notifier()->set(InboxClass::money, false));
  EXPECT_FALSE(moneyShown());
  // The first PUT is answered at 100 ms and the second leaves after it, to be answered at 200. At
  // 150 the first is therefore done and the second is not; had both been sent together, both would
  // be done by now.
  clock.advance(150ms);
  EXPECT_TRUE(on->done && !on->error);
  EXPECT_FALSE(off->done);
  EXPECT_EQ(services.http->requestsTo("PUT", kPath).size(), 2);
  EXPECT_FALSE(moneyShown());  // the second change is still pending
  clock.advance(100ms);
  EXPECT_TRUE(off->done && !off->error);
  EXPECT_FALSE(moneyShown());
  const auto puts = services.http->requestsTo("PUT", kPath);
  EXPECT_EQ(bodyOf(puts[0]), (Json{{"money", true}}));
  EXPECT_EQ(bodyOf(puts[1]), (Json{{"money", false}}));
  ASSERT_EQ(captures().size(), 2);
  EXPECT_EQ(captures()[0].name, "inbox_control_changed");
  EXPECT_EQ(captures()[0].properties, (Json{{"control", "money"}, {"on", true}}));
}

TEST_F(InboxControlsTest, AFailedChangeFallsBackUnlessANewerOneIsPending) {
  services.http->on("GET", kPath, Reply::json(Json::object()));
  services.http->on("PUT", kPath,
                    {Reply::status(400).delay(100ms), Reply::json(Json{{"money", true}}).delay(100ms),
                     Reply::status(400).delay(100ms)});
  load(inboxControlsProvider);
  auto first = testing::start(notifier()->set(InboxClass::money, true));
  // Asks for the same value as the failing change. When the first fails at 100 ms the switch must
  // stay on because of this pending one, instead of dropping back to the loaded state.
  auto second = testing::start(notifier()->set(InboxClass::money, true));
  clock.advance(150ms);
  EXPECT_TRUE(first->errorAs<ApiException>());
  EXPECT_TRUE(moneyShown());
  clock.advance(100ms);
  EXPECT_TRUE(second->done && !second->error);
  EXPECT_TRUE(moneyShown());

  // The last confirmed value is now on, from the second reply. This change shows off at once, and
  // its 400 must bring the switch back to on.
  auto failed = testing::start(notifier()->set(InboxClass::money, false));
  EXPECT_FALSE(moneyShown());
  clock.advance(150ms);
  EXPECT_TRUE(failed->errorAs<ApiException>());
  EXPECT_TRUE(moneyShown());  // back to what the back-end confirmed
}

TEST_F(InboxControlsTest, NoChangeWhileLoadingOrWithoutControls) {
  services.http->on("GET", kPath, {Reply::json(Json::object()).delay(100ms), Reply::status(404)});
  keep.push_back(container.listen(inboxControlsProvider, [](const auto&) {}));
  // Made while the 100 ms load is still running: it finishes without an error, yet sends nothing
  // and leaves health off once the load arrives.
  auto early = testing::start(notifier()->set(InboxClass::health, true));
  clock.advance(150ms);
  EXPECT_TRUE(early->done && !early->error);
  EXPECT_FALSE(shown().value().health);

  auto refreshed = testing::start(notifier()->refresh());
  clock.flush();
  EXPECT_TRUE(refreshed->done);
  // A 404 is a successful load without controls, not an error, so the next change has nothing to
  // act on.
  EXPECT_TRUE(container.read(inboxControlsProvider).isData());
  EXPECT_FALSE(shown());
  testing::start(notifier()->set(InboxClass::health, true));
  clock.flush();
  EXPECT_TRUE(services.http->requestsTo("PUT", kPath).isEmpty());
  EXPECT_TRUE(captures().isEmpty());
}

TEST_F(InboxControlsTest, AChangeQueuedBeforeSignOutSendsNothing) {
  services.http->on("GET", kPath, Reply::json(Json::object()));
  // The reply turns both switches on, so if it leaked into the next user's state, the comparison
  // with the defaults at the end would fail.
  services.http->on("PUT", kPath, Reply::json(Json{{"money", true}, {"health", true}}).delay(100ms));
  load(inboxControlsProvider);
  auto first = testing::start(notifier()->set(InboxClass::money, true));
  auto queued = testing::start(notifier()->set(InboxClass::health, true));
  clock.advance(50ms);
  // Switches user at 50 ms, when the first PUT is on its way and the second is still waiting. The
  // waiting one ends without an error and without a request, so it cannot change the new user's
  // settings.
  services.auth->signInAs("u2");
  clock.advance(300ms);
  EXPECT_EQ(services.http->requestsTo("PUT", kPath).size(), 1);
  EXPECT_TRUE(first->done && !first->error);
  EXPECT_TRUE(queued->done && !queued->error);
  // The new user's switches are their own, untouched by the old reply.
  EXPECT_EQ(shown(), InboxControls());
}

TEST_F(InboxControlsTest, ALoadFailureKeepsTheEntryInErrorUntilARetryLoads) {
  services.http->on("GET", kPath, {Reply::status(400), Reply::json(Json{{"threads", true}})});
  load(inboxControlsProvider);
  EXPECT_TRUE(container.read(inboxControlsProvider).hasError());
  testing::start(notifier()->refresh());
  clock.flush();
  EXPECT_EQ(shown(), (InboxControls{true, true, false, false}));
}

TEST_F(InboxControlsTest, AConfirmedTurnOffReloadsAnExistingDeck) {
  services.http->on("GET", kPath, Reply::json(Json{{"money", true}}));
  // In order, these answer threads off, health on, money off refused, and money off accepted.
  services.http->on("PUT", kPath,
                    {Reply::json(Json{{"money", true}}), Reply::json(Json{{"money", true}, {"health", true}}),
                     Reply::status(400), Reply::json(Json{{"health", true}})});
  services.http->on("GET", "/v1/foryou", Reply::json(Json{{"cards", Json::array()}}));
  load(inboxControlsProvider);
  testing::start(notifier()->set(InboxClass::threads, false));
  clock.flush();
  EXPECT_FALSE(container.exists(forYouProvider));  // no deck is made for it

  load(forYouProvider);
  // Counts deck requests since the start, including the first load, which is why one is expected
  // before the confirmed turn-off and two after it.
  const auto deckLoads = [&] { return services.http->requestsTo("GET", "/v1/foryou").size(); };
  testing::start(notifier()->set(InboxClass::health, true));
  auto failed = testing::start(notifier()->set(InboxClass::money, false));
  clock.flush();
  // Makes sure that the refused turn-off really failed; otherwise the unchanged deck count would
  // prove nothing about failures.
  ASSERT_TRUE(failed->error);
  const auto before = deckLoads();
  EXPECT_EQ(before, 1);  // neither turning on nor a failed turn-off reloads it
  testing::start(notifier()->set(InboxClass::money, false));
  clock.flush();
  EXPECT_EQ(deckLoads(), before + 1);
}

}  // namespace
}  // namespace vemba::apps_test
