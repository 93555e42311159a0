/*
 * Checks how the connection notifiers keep their state right when loads and writes overlap, fail
 * or arrive out of order. Most tests give replies different delays, start calls without waiting
 * for them and move the fake clock to the moments in between. They then compare the held list, the
 * requests that went out and the analytics events. The last test covers the launcher that opens
 * handoff addresses and uses a container of its own.
 */
#include "connections_fixture.h"
#include "support/fake_url_launcher.h"

namespace vemba::connections_test {
namespace {

// The category is always sent, since the list of categories in use can follow from it.
Json named(const char* id, const char* name, const char* category = "Others") {
  return connectionJson(id, name, Json{{"category", category}});
}

struct ConnectionsStateTest : ConnectionsFixture {
  ConnectionDraft draftNamed(const char* name) {
    ConnectionDraft d;
    d.name = name;
    d.phone = "+91 98450 12345";
    return d;
  }
};

TEST_F(ConnectionsStateTest, TwoQuickEditsOfOneConnectionLandInOrder) {
  auto& http = *services.http;
  http.on("GET", "/v1/connections", Reply::json(listReply({named("c1", "Ravona")})));
  // The second reply is much quicker than the first. If both edits went out together, "Second"
  // would land at 10 ms and be overwritten by "First" at 300 ms.
  http.on("PATCH", "/v1/connections/c1",
          {Reply::json(named("c1", "First")).delay(300ms), Reply::json(named("c1", "Second")).delay(10ms)});
  load(connectionsProvider);

  // start() sets the task going and gives back its outcome to look at later, so both edits are
  // under way before any reply.
  auto first = testing::start(list()->edit("c1", draftNamed("First")));
  auto second = testing::start(list()->edit("c1", draftNamed("Second")));
  clock.advance(100ms);
  // The second edit waits for the first reply before it goes out.
  EXPECT_EQ(http.requestsTo("PATCH", "/v1/connections/c1").size(), 1);
  // Now at 350 ms: the first reply came at 300, and only then did the second edit go out.
  clock.advance(250ms);
  ASSERT_TRUE(first->done && !first->error);
  clock.advance(50ms);
  ASSERT_TRUE(second->done && !second->error);
  const auto patches = http.requestsTo("PATCH", "/v1/connections/c1");
  ASSERT_EQ(patches.size(), 2);
  EXPECT_EQ(bodyOf(patches[0])["name"], "First");
  EXPECT_EQ(bodyOf(patches[1])["name"], "Second");
  EXPECT_EQ(names(), (QStringList{"Second"}));
  EXPECT_EQ(events(), (QStringList{"person_edited", "person_edited"}));
}

TEST_F(ConnectionsStateTest, AFailedWriteDoesNotHoldBackTheNextOneAndChangesNothing) {
  auto& http = *services.http;
  http.on("GET", "/v1/connections", Reply::json(listReply({named("c1", "Ravona")})));
  // The first write fails after 100 ms, with the second already waiting behind it.
  http.on("PATCH", "/v1/connections/c1",
          {Reply::json(Json{{"error", {{"code", "bad"}, {"message", "No"}}}}, 400).delay(100ms),
           Reply::json(named("c1", "Second"))});
  load(connectionsProvider);
  auto first = testing::start(list()->setDisconnected("c1", true));
  auto second = testing::start(list()->edit("c1", draftNamed("Second")));
  clock.advance(50ms);
  // A write shows in the list once its reply is in, not before, so a failed one leaves nothing to
  // take back.
  EXPECT_EQ(names(), (QStringList{"Ravona"}));
  clock.advance(100ms);
  EXPECT_TRUE(first->error);
  ASSERT_TRUE(second->done && !second->error);
  EXPECT_EQ(names(), (QStringList{"Second"}));
  // The failed write records no event.
  EXPECT_EQ(events(), (QStringList{"person_edited"}));
}

// A load that began before a write carries the list as it was: the write stays over it.
TEST_F(ConnectionsStateTest, ARefreshStartedBeforeAWriteDoesNotUndoIt) {
  auto& http = *services.http;
  // Three replies for three loads: the first list, a slow refresh still showing the state before
  // the writes, and a later refresh that is newer than them.
  http.on("GET", "/v1/connections",
          {Reply::json(listReply({named("c1", "Ravona"), named("c2", "Sam")})),
           Reply::json(listReply({named("c1", "Ravona"), named("c2", "Sam"), named("c3", "New on server")}))
               .delay(300ms),
           Reply::json(listReply({named("c1", "Ravona")}))});
  http.on("PATCH", "/v1/connections/c1", Reply::json(named("c1", "Ravona Devi")));
  http.on("DELETE", "/v1/connections/c2", Reply::status(204));
  load(connectionsProvider);

  // Starts at 0 ms and is answered at 300. The edit and the delete go out at 50 ms and are done by
  // 100.
  auto refreshed = testing::start(list()->refresh());
  clock.advance(50ms);
  testing::start(list()->edit("c1", draftNamed("Ravona Devi")));
  testing::start(list()->remove("c2"));
  clock.advance(50ms);
  EXPECT_EQ(names(), (QStringList{"Ravona Devi"}));
  clock.advance(300ms);
  ASSERT_TRUE(refreshed->done);
  // The reply's own news arrive; the edit and the delete stay.
  EXPECT_EQ(names(), (QStringList{"Ravona Devi", "New on server"}));

  // A load that began after the writes is newer than them.
  testing::start(list()->refresh());
  clock.flush();
  // The server's answer now counts in full: the old name is back and c3, missing from this reply,
  // is gone.
  EXPECT_EQ(names(), (QStringList{"Ravona"}));
}

TEST_F(ConnectionsStateTest, ADetailLoadStartedBeforeAWriteKeepsTheWrittenConnection) {
  auto& http = *services.http;
  http.on("GET", "/v1/connections", Reply::json(listReply({named("c1", "Ravona")})));
  // The first reply fills the page. The second belongs to the refresh and still has the connection
  // as it was before the write.
  http.on("GET", "/v1/connections/c1",
          {Reply::json(named("c1", "Ravona")), Reply::json(named("c1", "Ravona")).delay(300ms)});
  http.on("PATCH", "/v1/connections/c1", Reply::json(connectionJson("c1", "Ravona", Json{{"disconnected", true}})));
  load(connectionsProvider);
  load(connectionDetailProvider("c1"));

  auto detail = container.read(connectionDetailProvider("c1").notifier());
  auto refreshed = testing::start(detail->refresh());
  clock.advance(50ms);
  testing::start(list()->setDisconnected("c1", true));
  // At 450 ms the refresh has been answered as well, so its outdated record had its chance to
  // overwrite the write.
  clock.advance(400ms);
  ASSERT_TRUE(refreshed->done);
  EXPECT_TRUE(held()->items[0].disconnected);
  // The detail is a separate provider with its own load, and the write made through the list has
  // to hold there too.
  EXPECT_TRUE(container.read(connectionDetailProvider("c1")).value()->connection.disconnected);
}

TEST_F(ConnectionsStateTest, AnAddWhileTheListLoadsLandsOnTheLoadedList) {
  auto& http = *services.http;
  // The list takes 200 ms, so the add below is finished while there is no list yet to put it in.
  http.on("GET", "/v1/connections", Reply::json(listReply({named("c1", "Ravona")})).delay(200ms));
  http.on("POST", "/v1/connections", Reply::json(named("c9", "Meena", "Household Staff")));
  keep.push_back(container.listen(connectionsProvider, [](const auto&) {}));
  auto added = testing::start(list()->add(draftNamed("Meena")));
  clock.advance(50ms);
  ASSERT_EQ(added->value->id, "c9");
  // Adding must not pass for a loaded list. The state stays loading until the real one arrives.
  EXPECT_TRUE(container.read(connectionsProvider).isLoading());
  EXPECT_EQ(events(), (QStringList{"person_added"}));
  clock.advance(200ms);
  // The added connection goes to the front of the loaded list, although the reply doesn't contain
  // it.
  EXPECT_EQ(names(), (QStringList{"Meena", "Ravona"}));
  // The list reply named no categories, so this one comes from the added connection.
  EXPECT_EQ(held()->categories, (QStringList{"Household Staff"}));
}

TEST_F(ConnectionsStateTest, CategoriesFollowTheListOrTheBuiltInOnes) {
  auto& http = *services.http;
  http.on("GET", "/v1/connections", Reply::json(listReply({})));
  http.on("POST", "/v1/connections", Reply::json(named("c1", "Meena", "Household Staff")));
  http.on("DELETE", "/v1/connections/c1", Reply::status(204));
  http.on("POST", "/v1/connections/categories", Reply::json(Json{{"categories", {"Gym", "Household Staff"}}}));
  load(connectionsProvider);
  // With no categories from the back-end, the built-in ones are offered.
  EXPECT_EQ(container.read(connectionCategoriesProvider), builtInCategories());
  testing::start(list()->add(draftNamed("Meena")));
  clock.flush();
  EXPECT_EQ(container.read(connectionCategoriesProvider), (QStringList{"Household Staff"}));
  testing::start(list()->remove("c1"));
  clock.flush();
  EXPECT_TRUE(held()->items.isEmpty());
  // A category outlives its last connection, so the list doesn't fall back to the built-in ones
  // after the delete.
  EXPECT_EQ(container.read(connectionCategoriesProvider), (QStringList{"Household Staff"}));
  testing::start(list()->addCategory("  Gym "));
  clock.flush();
  // The name is trimmed before it is sent, "  Gym " becoming "Gym".
  EXPECT_EQ(bodyOf(http.lastRequest()), (Json{{"name", "Gym"}}));
  // The reply's list is taken as it is, in its own order. Adding a category records no event, as
  // the next check shows.
  EXPECT_EQ(container.read(connectionCategoriesProvider), (QStringList{"Gym", "Household Staff"}));
  EXPECT_EQ(events(), (QStringList{"person_added", "person_deleted"}));
}

TEST_F(ConnectionsStateTest, MergingRemovesTheMergedOneAndPutsTheSurvivor) {
  auto& http = *services.http;
  http.on("GET", "/v1/connections", Reply::json(listReply({named("a", "Asha"), named("b", "Asha M")})));
  http.on("POST", "/v1/connections/a/merge", Reply::json(named("a", "Asha Menon")));
  load(connectionsProvider);
  // The first id survives and the second is merged into it.
  testing::start(list()->merge("a", "b"));
  clock.flush();
  // The survivor takes the name from the reply, and the other one leaves the list without a new
  // load.
  EXPECT_EQ(names(), (QStringList{"Asha Menon"}));
  EXPECT_EQ(bodyOf(http.lastRequest()), (Json{{"from", "b"}}));
  EXPECT_EQ(analytics->calls.back().properties,
            (Json{{"person_id", "a"}, {"kind", "person"}, {"category", "Others"}}));
}

TEST_F(ConnectionsStateTest, AFailedRefreshKeepsWhatIsShownAndAFailedFirstLoadIsTheState) {
  auto& http = *services.http;
  // A failure with nothing to show becomes the state itself, while a failure over a loaded list
  // leaves the list alone.
  http.on("GET", "/v1/connections",
          {Reply::status(500), Reply::json(listReply({named("c1", "Ravona")})), Reply::status(500)});
  load(connectionsProvider);
  EXPECT_TRUE(container.read(connectionsProvider).hasError());
  testing::start(list()->refresh());
  clock.flush();
  EXPECT_EQ(names(), (QStringList{"Ravona"}));
  auto failed = testing::start(list()->refresh());
  clock.flush();
  // The failed refresh still ends without an error, so callers can't tell from the task that
  // nothing new came.
  EXPECT_TRUE(failed->done && !failed->error);
  EXPECT_TRUE(container.read(connectionsProvider).isData());
  EXPECT_EQ(names(), (QStringList{"Ravona"}));
}

TEST_F(ConnectionsStateTest, AHandoffIsLoggedThenDismissedThenLoadedAgain) {
  auto& http = *services.http;
  const Json entry{{"id", "a1"}, {"kind", "handoff"}, {"needsAttention", true}, {"createdAt", "2026-03-01T09:00:00Z"}};
  http.on("GET", "/v1/connections/c1", Reply::json(named("c1", "Ravona")));
  // The log fails once and then goes through, to show what depends on it.
  http.on("POST", "/v1/connections/c1/activity", {Reply::status(500), Reply::json(entry)});
  http.on("PATCH", "/v1/connections/activity/a1", Reply::json(entry));
  load(connectionDetailProvider("c1"));
  auto detail = container.read(connectionDetailProvider("c1").notifier());
  const auto waiting = ConnectionActivity::tryParse(entry);

  auto failed = testing::start(detail->logHandoff(waiting, ConnectionChannel::sms, "Hi"));
  clock.flush();
  EXPECT_TRUE(failed->error);
  EXPECT_TRUE(events().isEmpty());
  // The dismissal waits for the log. When the log fails, the entry keeps asking for attention and
  // can be tried again.
  EXPECT_TRUE(http.requestsTo("PATCH", "/v1/connections/activity/a1").isEmpty());

  auto logged = testing::start(detail->logHandoff(waiting, ConnectionChannel::sms, "Hi"));
  clock.flush();
  ASSERT_TRUE(logged->done && !logged->error);
  EXPECT_EQ(bodyOf(http.requestsTo("POST", "/v1/connections/c1/activity").last())["summary"],
            "SMS opened with your message. Sending is up to you.");
  EXPECT_EQ(events(), (QStringList{"person_handoff_opened"}));
  // "answering" is true because the handoff was given the entry it responds to.
  EXPECT_EQ(analytics->calls.back().properties,
            (Json{{"person_id", "c1"}, {"channel", "sms"}, {"answering", true}}));
  EXPECT_EQ(http.requestsTo("PATCH", "/v1/connections/activity/a1").size(), 1);
  // One load when the page opened and one after the dismissal. The failed attempt didn't load
  // again.
  EXPECT_EQ(http.requestsTo("GET", "/v1/connections/c1").size(), 2);
}

TEST_F(ConnectionsStateTest, PhoneAndTextAddressesOpenOnlyWhereSomethingTakesThem) {
  auto launcher = std::make_shared<FakeUrlLauncher>();
  launcher->openable = {"https"};
  // A container of its own, because the fixture's one is built without a launcher override.
  Container local(services.overrides({handoffUrlLauncherProvider.overrideWithValue(
      std::static_pointer_cast<UrlLauncher>(launcher))}));
  const HandoffLauncher open = local.read(handoffLauncherProvider);
  struct Case {
    const char* address;
    HandoffLaunch result;
  };
  const Case cases[] = {
      {"tel:+919845012345", HandoffLaunch::noHandler},
      {"sms:+919845012345?body=Hi", HandoffLaunch::noHandler},
      {"https://wa.me/919845012345", HandoffLaunch::opened},
  };
  for (const Case& c : cases) {
    auto outcome = testing::start(open(QUrl(c.address)));
    clock.flush();
    EXPECT_EQ(outcome->value, c.result) << c.address;
  }
  // Only the web address was handed on, to an outside application.
  ASSERT_EQ(launcher->opened.size(), 1);
  EXPECT_EQ(launcher->opened[0].second, LaunchMode::externalApplication);
  // Now tel has a handler but opening fails, which has to be told apart from having no handler.
  launcher->openable = {"tel"};
  launcher->openResult = false;
  auto refused = testing::start(open(QUrl("tel:+919845012345")));
  clock.flush();
  EXPECT_EQ(refused->value, HandoffLaunch::failed);
}

}  // namespace
}  // namespace vemba::connections_test
