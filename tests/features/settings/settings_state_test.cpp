/*
 * Drives the settings list notifiers and the profile provider against a scripted backend and a
 * clock the test moves by hand. A test seeds rows or sets faults, loads a provider, starts an
 * operation and moves the clock, then compares the operation's outcome, the list on show and the
 * requests the backend received. Seeds and faults have to be in place before the request they are
 * meant for, and a reply shows up after the clock has moved. Listeners kept in `keep` hold
 * providers between steps, so clearing it is how a test starts over.
 */
#include "core/network/api_exception.h"
#include "core/network/network_exception.h"
#include "features/settings/presentation/me_provider.h"
#include "settings_fixture.h"

namespace vemba::settings_test {
namespace {

struct SettingsStateTest : SettingsFixture {
  void seedMemories(std::initializer_list<const char*> ids) {
    for (const char* id : ids) backend.seed(SList::memories, Json{{"id", id}, {"text", std::string("fact ") + id}});
  }
  // Needs a loaded routines list, since the value is dereferenced unchecked. The result is a copy:
  // a Routine taken before an edit keeps its old fields, so call this again to see the stored
  // state. A missing id records a failure and returns a default Routine, and the test runs on.
  Routine routineIn(const char* id) {
    const auto routines = container->read(routinesProvider);
    for (const Routine& r : *routines.value())
      if (r.id == id) return r;
    ADD_FAILURE() << "no routine " << id;
    return {};
  }
};

TEST_F(SettingsStateTest, PutPlacesANewIdFirstAndKeepsTheSpotOfAKnownOne) {
  seedMemories({"m1", "m2", "m3"});
  load(memoriesProvider);
  // `put` works on the local list and the clock is not moved before the check, so the new order
  // has to be there when the call returns.
  notifier(memoriesProvider)->put(Memory{"m9", "new", {}});
  EXPECT_EQ(ids(memoriesProvider), (QStringList{"m9", "m1", "m2", "m3"}));
  notifier(memoriesProvider)->put(Memory{"m2", "edited", {}});
  EXPECT_EQ(ids(memoriesProvider), (QStringList{"m9", "m1", "m2", "m3"}));
  // With m9 in front, m2 sits at index 2; its text changes there rather than moving to the top.
  EXPECT_EQ(container->read(memoriesProvider).value()->at(2).text, "edited");
}

TEST_F(SettingsStateTest, PutWithoutAListGivesAOneItemList) {
  for (bool failed : {false, true}) {
    SCOPED_TRACE(failed ? "failed" : "loading");
    backend.clearFaults();
    // Both passes reach `put` with no list: the first because the reply is still 10 seconds away,
    // the second because the load failed.
    backend.fault("GET", "/v1/rules", failed ? Fault::status(500) : Fault::delay(10s));
    // Dropping the listeners and flushing makes the second pass begin without a list. Otherwise
    // the x1 put by the first pass could still be there and the ASSERT_FALSE below would end the
    // test.
    keep.clear();
    clock.flush();
    load(rulesProvider);
    ASSERT_FALSE(container->read(rulesProvider).hasValue());
    notifier(rulesProvider)->put(Rule{"x1", "send money", RuleDecision::never, {}});
    EXPECT_EQ(ids(rulesProvider), (QStringList{"x1"}));
  }
}

TEST_F(SettingsStateTest, RemovingAnUnknownIdStillAsksTheServerAndAFailedDeleteKeepsTheList) {
  seedMemories({"m1", "m2"});
  load(memoriesProvider);
  auto gone = testing::start(notifier(memoriesProvider)->delete_("nope"));
  clock.flush();
  EXPECT_TRUE(gone->done && !gone->error);
  EXPECT_EQ(backend.receivedTo("DELETE", "/v1/memories/nope").size(), 1);
  EXPECT_EQ(ids(memoriesProvider), (QStringList{"m1", "m2"}));

  // The fault is tied to m1's path, so the delete of m2 further down still succeeds while it is
  // set.
  backend.fault("DELETE", "/v1/memories/m1", Fault::status(500, "Not now"));
  auto failed = testing::start(notifier(memoriesProvider)->delete_("m1"));
  clock.flush();
  ASSERT_TRUE(failed->errorAs<ApiException>());
  EXPECT_EQ(failed->errorAs<ApiException>()->message(), "Not now");
  EXPECT_EQ(ids(memoriesProvider), (QStringList{"m1", "m2"}));

  auto removed = testing::start(notifier(memoriesProvider)->delete_("m2"));
  clock.flush();
  EXPECT_TRUE(removed->done && !removed->error);
  EXPECT_EQ(ids(memoriesProvider), (QStringList{"m1"}));
}

TEST_F(SettingsStateTest, AFailedRefreshIsSilentWhileAListShowsAndTheStateWhenNoneDoes) {
  seedMemories({"m1"});
  load(memoriesProvider);
  // A list is already on show here, so the failed refresh leaves both the data state and m1 in
  // place, and its future completes without an error.
  backend.fault("GET", "/v1/memories", Fault::status(500));
  auto quiet = testing::start(notifier(memoriesProvider)->refresh());
  clock.flush();
  EXPECT_TRUE(quiet->done && !quiet->error) << "refresh never fails";
  EXPECT_TRUE(container->read(memoriesProvider).isData());
  EXPECT_EQ(ids(memoriesProvider), (QStringList{"m1"}));

  backend.fault("GET", "/v1/rules", Fault::status(500), 1);
  load(rulesProvider);
  ASSERT_TRUE(container->read(rulesProvider).hasError());
  // All three 503 replies must be used up by this one refresh and its retries, which is what the 5
  // seconds are for. One left over would meet the next refresh, which is expected to bring x1.
  backend.fault("GET", "/v1/rules", Fault::status(503), 3);
  testing::start(notifier(rulesProvider)->refresh());
  clock.advance(5s);
  EXPECT_TRUE(container->read(rulesProvider).hasError());
  backend.seed(SList::rules, Json{{"id", "x1"}, {"action", "pay"}});
  testing::start(notifier(rulesProvider)->refresh());
  clock.flush();
  EXPECT_EQ(ids(rulesProvider), (QStringList{"x1"}));
}

// The refresh left before the add; its reply, a list without the new memory, arrives after it.
TEST_F(SettingsStateTest, ARefreshThatStartedBeforeAChangeDoesNotUndoIt) {
  seedMemories({"m1", "m2"});
  load(memoriesProvider);
  // Seeded after the load, so m0 can reach the list through the delayed refresh alone.
  backend.seed(SList::memories, Json{{"id", "m0"}, {"text", "added elsewhere"}});
  backend.fault("GET", "/v1/memories", Fault::delay(300ms), 1);
  auto refreshed = testing::start(notifier(memoriesProvider)->refresh());
  // Timeline: the refresh leaves at 0 ms, the add and the delete at 50 ms, and both have finished
  // by 100 ms. The refresh reply, due at 300 ms, still holds m2 and lacks the new memory; by 400
  // ms it has been merged.
  clock.advance(50ms);
  auto added = testing::start(notifier(memoriesProvider)->add("I prefer aisle seats"));
  auto forgotten = testing::start(notifier(memoriesProvider)->delete_("m2"));
  clock.advance(50ms);
  ASSERT_TRUE(added->value);
  const QString newId = added->value->id;
  EXPECT_EQ(ids(memoriesProvider), (QStringList{newId, "m1"}));
  clock.advance(300ms);
  ASSERT_TRUE(refreshed->done);
  // The reply was read before the add and the delete reached the server: both stay, and what else it
  // brought is shown.
  EXPECT_EQ(ids(memoriesProvider), (QStringList{newId, "m1", "m0"}));
  EXPECT_TRUE(forgotten->done && !forgotten->error);
}

TEST_F(SettingsStateTest, AnOlderRefreshReplyNeverReplacesANewerOne) {
  seedMemories({"m1"});
  load(memoriesProvider);
  backend.fault("GET", "/v1/memories", Fault::delay(400ms), 1);
  testing::start(notifier(memoriesProvider)->refresh());
  // The first request must reach the backend before m2 is seeded, so that its reply holds m1
  // alone. The second refresh has answered by 20 ms, and the first reply, due at 400 ms, must then
  // be dropped.
  clock.advance(10ms);
  backend.seed(SList::memories, Json{{"id", "m2"}, {"text", "later"}});
  testing::start(notifier(memoriesProvider)->refresh());
  clock.advance(10ms);
  EXPECT_EQ(ids(memoriesProvider), (QStringList{"m1", "m2"}));
  clock.advance(500ms);
  EXPECT_EQ(ids(memoriesProvider), (QStringList{"m1", "m2"})) << "the slow first reply lacked m2";
}

TEST_F(SettingsStateTest, AChangeMadeWhileTheFirstLoadRunsIsKeptOverItsReply) {
  seedMemories({"m1"});
  backend.fault("GET", "/v1/memories", Fault::delay(300ms), 1);
  load(memoriesProvider);
  auto added = testing::start(notifier(memoriesProvider)->add("new"));
  clock.advance(10ms);
  ASSERT_TRUE(added->value);
  // The add gives the provider a one-item list while the load is still under way. When the load's
  // reply comes at 300 ms, m1 is placed after the new memory instead of replacing it.
  EXPECT_EQ(ids(memoriesProvider), (QStringList{added->value->id}));
  clock.advance(400ms);
  EXPECT_EQ(ids(memoriesProvider), (QStringList{added->value->id, "m1"}));
}

TEST_F(SettingsStateTest, EditingARoutineSendsOnlyWhatChanged) {
  backend.seed(SList::routines, Json{{"id", "r1"}, {"name", "Brief"}, {"instruction", "Summarise"},
                                     {"schedule", "0 8 * * 1-5"}});
  load(routinesProvider);
  const Routine r1 = routineIn("r1");
  // Both edits are compared with the same r1 copy, not with each other's result. The first finds
  // no difference and still sends a PATCH, with an empty object.
  auto same = testing::start(notifier(routinesProvider)->edit(r1, "Summarise", "Brief", "0 8 * * 1-5"));
  auto renamed = testing::start(notifier(routinesProvider)->edit(r1, "Summarise", "Morning", "0 8 * * 1,2,3,4,5"));
  clock.flush();
  ASSERT_TRUE(same->value && renamed->value);
  const auto patches = backend.receivedTo("PATCH", "/v1/routines/r1");
  ASSERT_EQ(patches.size(), 2);
  EXPECT_EQ(patches[0].body, "{}");
  // Schedules are compared as text: 1-5 and 1,2,3,4,5 name the same weekdays, yet the new spelling
  // is sent. The unchanged instruction is left out.
  EXPECT_EQ(patches[1].body, R"({"name":"Morning","schedule":"0 8 * * 1,2,3,4,5"})");
  EXPECT_EQ(routineIn("r1").name, "Morning") << "each reply is stored, the later one last";
}

TEST_F(SettingsStateTest, TheSwitchShowsAtOnceAndGoesBackWhenThePatchFails) {
  backend.seed(SList::routines, Json{{"id", "r1"}, {"name", "Brief"}, {"enabled", true}});
  load(routinesProvider);
  backend.fault("PATCH", "/v1/routines/r1", Fault::delay(200ms), 1);
  auto off = testing::start(notifier(routinesProvider)->setEnabled(routineIn("r1"), false));
  // The flush comes before the 200 ms delay has passed, so the PATCH is still open when the switch
  // is checked.
  clock.flush();
  EXPECT_FALSE(routineIn("r1").enabled) << "before the server answers";
  clock.advance(300ms);
  EXPECT_TRUE(off->done && !off->error);
  EXPECT_FALSE(routineIn("r1").enabled);
  EXPECT_EQ(backend.receivedTo("PATCH", "/v1/routines/r1")[0].body, R"({"enabled":false})");

  backend.fault("PATCH", "/v1/routines/r1", Fault::status(500, "Routines are paused"));
  auto on = testing::start(notifier(routinesProvider)->setEnabled(routineIn("r1"), true));
  // Checked before the clock moves at all: the switch has to change inside the call itself, and
  // the failed reply then puts it back to false.
  EXPECT_TRUE(routineIn("r1").enabled);
  clock.flush();
  ASSERT_TRUE(on->errorAs<ApiException>()) << "the failure is passed on";
  EXPECT_FALSE(routineIn("r1").enabled) << "shown as it was";
}

TEST_F(SettingsStateTest, RunNowGivesTheRoutineItsChatAndSaysWhetherItQueued) {
  backend.seed(SList::routines, Json{{"id", "r1"}, {"name", "Brief"}});
  load(routinesProvider);
  auto queued = testing::start(notifier(routinesProvider)->runNow(routineIn("r1")));
  clock.flush();
  EXPECT_EQ(queued->value, true);
  EXPECT_EQ(routineIn("r1").conversationId, QString("conv-r1"));

  // This reply carries no chat, so the conv-r1 expected below must be the id stored by the first
  // run.
  backend.setRunReply(Json{{"queued", false}});
  auto busy = testing::start(notifier(routinesProvider)->runNow(routineIn("r1")));
  clock.flush();
  EXPECT_EQ(busy->value, false);
  EXPECT_EQ(routineIn("r1").conversationId, QString("conv-r1"));
}

TEST_F(SettingsStateTest, AChangedPasswordIsTrackedOnlyOnceTheServerTookIt) {
  const QString id = backend.seed(SList::passwords, Json{{"site", "myntra.com"}, {"username", "ana"}});
  backend.seed(SList::passwords, Json{{"id", "p-other"}, {"site", "ajio.com"}});
  load(passwordsProvider);
  // The count of 1 makes the first change fail and lets the second one through to the server.
  backend.fault("PATCH", "/v1/passwords/*", Fault::status(500), 1);
  auto failed = testing::start(notifier(passwordsProvider)->change(id, "hunter2"));
  clock.flush();
  EXPECT_TRUE(failed->error);
  EXPECT_TRUE(events().isEmpty());
  auto changed = testing::start(notifier(passwordsProvider)->change(id, "hunter3"));
  clock.flush();
  EXPECT_TRUE(changed->value);
  EXPECT_EQ(events(), (QStringList{"password_changed"}));
  // The event's properties are compared whole, so adding the site, the user name or the password
  // to them would fail here.
  EXPECT_EQ(analytics->calls.back().properties, (Json{{"password_id", id.toStdString()}}));
  EXPECT_EQ(ids(passwordsProvider), (QStringList{id, "p-other"})) << "the row keeps its place";
}

TEST_F(SettingsStateTest, SavedSignInsKeepTheServersSwitchBesideTheList) {
  const struct {
    std::optional<Json> enabled;
    // Just the JSON boolean false turns the switch off. A missing key, null and the string "false"
    // all count as on, and none of them may turn the list into an error.
    bool on;
  } cases[] = {{std::nullopt, true}, {Json(nullptr), true}, {Json(true), true}, {Json("false"), true}, {Json(false), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.enabled ? c.enabled->dump() : "missing");
    backend.setSessionsEnabled(c.enabled);
    load(savedSessionsProvider);
    // The refresh makes the notifier read the switch set for this case, even when the list from
    // the case before is still held.
    testing::start(notifier(savedSessionsProvider)->refresh());
    clock.flush();
    EXPECT_EQ(notifier(savedSessionsProvider)->enabled(), c.on);
    EXPECT_TRUE(container->read(savedSessionsProvider).isData());
  }
}

TEST_F(SettingsStateTest, AnotherUsersListStartsOverAndAReplyForTheFirstNeverLandsInIt) {
  services.auth->tokenPerUser = true;
  backend.seed(SList::memories, Json{{"id", "m1"}}, "u1");
  backend.seed(SList::memories, Json{{"id", "z1"}}, "u2");
  load(memoriesProvider);
  EXPECT_EQ(ids(memoriesProvider), (QStringList{"m1"}));
  backend.fault("POST", "/v1/memories", Fault::delay(300ms), 1);
  auto added = testing::start(notifier(memoriesProvider)->add("late"));
  clock.advance(10ms);
  // The user changes at 10 ms, while the add sent for the first user is open until 300 ms. Its
  // late reply must complete the call without putting "late" into the list of u2.
  services.auth->signInAs(QStringLiteral("u2"));
  clock.advance(500ms);
  EXPECT_TRUE(added->done);
  EXPECT_EQ(ids(memoriesProvider), (QStringList{"z1"}));
}

struct MeProviderTest : SettingsFixture {
  // The listener stays in `keep` so that the provider remains in use while it waits to try again;
  // the returned outcome follows the provider's future.
  std::shared_ptr<testing::Outcome<AppUser>> read() {
    keep.push_back(container->listen(meProvider, [](const auto&) {}));
    return testing::start(container->future(meProvider));
  }
};

TEST_F(MeProviderTest, ANetworkFailureIsTriedOnceMoreTwoSecondsLater) {
  const Reply down = Reply::fail(TransportErrorKind::connectionRefused);
  // The client's three tries use up the three failures, and the provider's own second attempt gets
  // the fourth reply.
  services.http->on("GET", "/v1/me", {down, down, down, Reply::json(Json{{"id", "u1"}, {"name", "Ana"}})});
  auto me = read();
  clock.advance(1900ms);
  ASSERT_EQ(services.http->requestsTo("GET", "/v1/me").size(), 3) << "the client's own retries";
  clock.advance(3s);
  ASSERT_TRUE(me->value);
  EXPECT_EQ(me->value->name, QString("Ana"));
  const auto& times = services.http->requestTimes();
  ASSERT_EQ(times.size(), 4);
  // The pause is counted from the last failed try, the third request, to the fourth, not from the
  // start of the read.
  EXPECT_EQ(times[2].msecsTo(times[3]), 2000);
}

TEST_F(MeProviderTest, TwoNetworkFailuresFailAndAServerErrorFailsAtOnce) {
  services.http->on("GET", "/v1/me", Reply::fail(TransportErrorKind::connectionRefused));
  auto offline = read();
  clock.advance(10s);
  EXPECT_TRUE(offline->errorAs<NetworkException>());
  // Two provider attempts of three client tries each make 6 requests.
  EXPECT_EQ(services.http->requestsTo("GET", "/v1/me").size(), 6);

  // Without this the second read could be given the stored network error instead of sending a new
  // request.
  keep.clear();
  clock.flush();
  services.http->on("GET", "/v1/me", Reply::json(Json{{"error", {{"message", "Down for upkeep"}}}}, 500));
  const auto before = services.http->requestsTo("GET", "/v1/me").size();
  auto broken = read();
  clock.advance(10s);
  ASSERT_TRUE(broken->errorAs<ApiException>());
  // Requests add up over the whole test, so the count goes from 6 to 7: a 500 is retried neither
  // by the client nor by the provider.
  EXPECT_EQ(services.http->requestsTo("GET", "/v1/me").size(), before + 1);
}

}  // namespace
}  // namespace vemba::settings_test
