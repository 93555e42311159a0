/*
 * Checks the calls API client and the state behind the screens on virtual time: what is sent, how
 * the list and an open call take in fetches, pushes and the user's own actions, and which sentence
 * an error becomes. A fetched record, a dispatched event and the reply to an action all end up as
 * a PhoneCall that has to agree between the list and the open call. Much depends on order: a
 * provider is watched before something is pushed to it, and a reply is scripted before the clock
 * reaches the request that takes it.
 */
#include <gtest/gtest.h>

#include "core/network/api_exception.h"
#include "core/network/app_event.h"
#include "core/network/app_event_dispatcher.h"
#include "core/utils/debug_log.h"
#include "features/calls/data/calls_api.h"
#include "features/calls/domain/call_errors.h"
#include "features/calls/presentation/calls_notifier.h"
#include "calls_fixture.h"

namespace vemba::calls_test {
namespace {

using CallsStateTest = CallsFixture;


TEST_F(CallsStateTest, TheEndpointsAndWhatTheySend) {
  auto api = container.read(callsApiProvider);
  serveList({callJson("c1")});
  // The script goes by the decoded path. How the slash and the space are encoded is checked on the
  // request itself further down.
  http->on("GET", "/v1/calls/a/b c", Reply::json(callJson("a/b c")));
  http->on("POST", "/v1/calls", Reply::json(running("c9")));
  http->on("POST", "/v1/calls/c9/answer", Reply::json(running("c9")));
  http->on("DELETE", "/v1/calls/c1", Reply::json(callJson("c1", {{"status", "deleted"}})));
  http->on("DELETE", "/v1/calls/c1/recording", Reply::json(callJson("c1", {{"hasRecording", false}})));
  // The bytes are not valid UTF-8 and end in a zero, so a client that took the body for text would
  // change it or cut it short. The length 4 is given because of that zero.
  http->on("GET", "/v1/calls/c1/recording", Reply::text(200, QByteArray("\xff\xfb\x90\x00", 4), "application/octet-stream"));

  EXPECT_EQ(idsOf(*finish(api->list())->value), QStringList{"c1"});
  EXPECT_EQ(http->lastRequest().url.query(), QStringLiteral("limit=50"));
  EXPECT_EQ(finish(api->get(QStringLiteral("a/b c")))->value->id, QStringLiteral("a/b c"));
  EXPECT_EQ(http->lastRequest().url.path(QUrl::FullyEncoded), QStringLiteral("/v1/calls/a%2Fb%20c")) << "one path segment";

  struct Place {
    const char* what;
    CallLanguage language;
    const char* note;
    const char* body;
  };
  // The note is trimmed before it is sent. A blank note and English are left out altogether, so
  // the second body has just the number and the caller.
  const Place places[] = {
      {"a note and a language", CallLanguage::odia, "  Ask for a table  ",
       R"({"to":"+919845012345","caller":"Dr. Rao","note":"Ask for a table","language":"od"})"},
      {"a blank note and English", CallLanguage::english, "   ", R"({"to":"+919845012345","caller":"Dr. Rao"})"},
  };
  for (const Place& p : places) {
    EXPECT_EQ(finish(api->place(QStringLiteral("Dr. Rao"), p.language, QString::fromUtf8(p.note), QStringLiteral("+919845012345")))->value->id,
              QStringLiteral("c9"));
    EXPECT_EQ(http->lastRequest().body, QByteArray(p.body)) << p.what << ": the keys in order";
  }
  finish(api->answer(QStringLiteral("c9"), QStringLiteral("Yes, at eight")));
  EXPECT_EQ(bodyOf(http->lastRequest()), (Json{{"text", "Yes, at eight"}}));
  EXPECT_TRUE(finish(api->delete_(QStringLiteral("c1")))->value->isDeleted());
  EXPECT_FALSE(finish(api->deleteRecording(QStringLiteral("c1")))->value->hasRecording);
  EXPECT_EQ(*finish(api->recording(QStringLiteral("c1")))->value, QByteArray("\xff\xfb\x90\x00", 4)) << "any type, raw";

  // Ids the address would resolve away name no call: nothing is sent.
  const int sent = int(http->requests().size());
  for (const char* id : {"", ".", ".."}) {
    auto out = finish(api->get(QString::fromLatin1(id)));
    ASSERT_NE(out->errorAs<ApiException>(), nullptr) << id;
    // The client makes this 404 itself, so a caller handles such an id like a call the server does
    // not know. The count below proves that no request went out.
    EXPECT_EQ(out->errorAs<ApiException>()->statusCode(), 404);
  }
  EXPECT_EQ(http->requests().size(), sent);
}

// After a timeout nobody knows whether the server has acted. A second POST could ring the person
// twice or answer twice, so the error goes to the caller after one request.
TEST_F(CallsStateTest, PlacingAndAnsweringAreNotRepeated) {
  http->on("POST", "/v1/calls", Reply::fail(TransportErrorKind::timeout));
  http->on("POST", "/v1/calls/c9/answer", Reply::fail(TransportErrorKind::timeout));
  auto api = container.read(callsApiProvider);
  EXPECT_TRUE(finish(api->place(QStringLiteral("A"), CallLanguage::english, {}, QStringLiteral("1")))->error);
  EXPECT_TRUE(finish(api->answer(QStringLiteral("c9"), QStringLiteral("x")))->error);
  EXPECT_EQ(http->requestsTo("POST", "/v1/calls").size(), 1);
  EXPECT_EQ(http->requestsTo("POST", "/v1/calls/c9/answer").size(), 1);
}

TEST_F(CallsStateTest, TheListLoadsKeepsItsDataAndTakesPushes) {
  http->on("GET", "/v1/calls", Reply::json({{"error", {{"code", "not_found"}}}}, 404));
  watchList();
  clock.flush();
  EXPECT_EQ(listed(), QStringList()) << "a 404 is no calls yet";

  serveList({callJson("c2", {{"startedAt", "2025-05-02T10:00:00Z"}}), callJson("c1")});
  finish(container.read(callsProvider.notifier())->refresh());
  EXPECT_EQ(listed(), (QStringList{"c2", "c1"}));
  // The refresh fails with the list already loaded, and the calls shown stay as they were.
  http->on("GET", "/v1/calls", Reply::status(500));
  finish(container.read(callsProvider.notifier())->refresh());
  EXPECT_EQ(listed(), (QStringList{"c2", "c1"})) << "a failed refresh keeps the list";

  auto list = container.read(callsProvider.notifier());
  struct Step {
    const char* what;
    Json call;
    QStringList ids;
  };
  // The steps build on each other. The list runs from the newest start to the oldest, so 09:30
  // goes between c2 at 10:00 and c1. A start on the next day would put c1 first, but a call
  // already in the list is replaced where it stands, so rows do not jump.
  const Step steps[] = {
      {"a new call goes in by its start", callJson("c3", {{"startedAt", "2025-05-02T09:30:00Z"}}), {"c2", "c3", "c1"}},
      {"a held call keeps its place even with another start", callJson("c1", {{"startedAt", "2025-05-03T00:00:00Z"}}),
       {"c2", "c3", "c1"}},
      {"a deleted call leaves", callJson("c3", {{"status", "deleted"}}), {"c2", "c1"}},
  };
  for (const Step& s : steps) {
    list->upsert(PhoneCall::fromJson(s.call));
    EXPECT_EQ(listed(), s.ids) << s.what;
  }
}

TEST_F(CallsStateTest, APushBeforeTheFirstListIsIgnored) {
  // The delay keeps the list without a value while the push comes in. The fetched list then stands
  // alone, without "early".
  http->on("GET", "/v1/calls", Reply::json(listJson({callJson("c1")})).delay(2s));
  watchList();
  clock.flush();
  container.read(callsProvider.notifier())->upsert(PhoneCall::fromJson(callJson("early")));
  clock.advance(2s);
  EXPECT_EQ(listed(), QStringList{"c1"});
}

// A refresh begun before a push must not bring the older record back: the pushed end stays, and a
// reply older than one already shown is dropped.
TEST_F(CallsStateTest, APushDuringAHeldRefreshSurvivesIt) {
  serveList({running("c1")});
  watchList();
  clock.flush();
  auto list = container.read(callsProvider.notifier());
  http->on("GET", "/v1/calls", Reply::json(listJson({running("c1")})).delay(3s));
  // Started without finish(), which would move the clock until the reply is in and leave no moment
  // for a push in between.
  auto refreshing = testing::start(list->refresh());
  clock.advance(1s);
  // These pushes land one second into a fetch of three. The reply still has c1 running and knows
  // nothing of c2, yet the pushed end of c1 and the new c2 must both remain.
  list->upsert(PhoneCall::fromJson(callJson("c1")));
  list->upsert(PhoneCall::fromJson(callJson("c2", {{"startedAt", "2025-05-02T10:00:00Z"}})));
  clock.advance(3s);
  ASSERT_TRUE(refreshing->done);
  const auto shown = *container.read(callsProvider).value();
  EXPECT_EQ(idsOf(shown), (QStringList{"c2", "c1"}));
  EXPECT_EQ(shown[1].status, QStringLiteral("completed")) << "the pushed end, not the fetched run";

  // Two refreshes overlap; the later lands first and the earlier, older reply is dropped.
  http->on("GET", "/v1/calls", {Reply::json(listJson({running("c1")})).delay(3s), Reply::json(listJson({callJson("c1")}))});
  // The replies are handed out in order: the first refresh gets the running call after 3 seconds,
  // the second the finished call at once. The older reply therefore lands last, and taking it
  // would set c1 running again.
  auto slow = testing::start(list->refresh());
  auto quick = testing::start(list->refresh());
  clock.advance(4s);
  ASSERT_TRUE(slow->done && quick->done);
  EXPECT_EQ(container.read(callsProvider).value()->value(0).status, QStringLiteral("completed"));
}

TEST_F(CallsStateTest, ResumeAndResyncLoadTheListAgainAndUserChangesStartOver) {
  serveList({callJson("c1")});
  watchList();
  clock.flush();
  // Watching made the first request. Coming back to the foreground makes the second and the resync
  // further down the third.
  lifecycle->move(AppLifecycleState::resumed);
  clock.flush();
  EXPECT_EQ(http->requestsTo("GET", "/v1/calls").size(), 2);
  {
    AppEventDispatcher dispatcher(container);
    dispatcher.resync(false, true);
    clock.flush();
  }
  EXPECT_EQ(http->requestsTo("GET", "/v1/calls").size(), 3);
  uid = std::nullopt;
  // The override reads uid when the provider is built, so without this the container would go on
  // with the old user.
  container.invalidate(currentUidProvider);
  clock.flush();
  EXPECT_EQ(listed(), QStringList()) << "signed out: no calls";
}

TEST_F(CallsStateTest, LiveEventsReachTheListAndTheOpenCallOnly) {
  serveList({running("c1")});
  // The single record has a transcript and the pushes below have none, which shows whether a push
  // wipes what it does not mention.
  serveCall(running("c1", {{"transcript", Json::array({{{"role", "user"}, {"text", "Hi"}}})}}));
  watchList();
  watchCall(QStringLiteral("c1"));
  clock.flush();
  // Set up before the pushes, so that the line logged for the unreadable one is caught.
  DebugLogCapture logged;
  AppEventDispatcher dispatcher(container);
  auto push = [&](const Json& data) {
    dispatcher.dispatch(AppEvent::fromJson(Json{{"seq", 1}, {"type", "call.updated"}, {"data", data}}));
    clock.flush();
  };
  push(running("c1", {{"pendingQuestion", "Window seat?"}, {"callerName", "Anu"}}));
  EXPECT_EQ(held("c1")->pendingQuestion, QStringLiteral("Window seat?"));
  EXPECT_EQ(held("c1")->callerName, QStringLiteral("Anu")) << "a change of the name alone reaches the screen";
  EXPECT_EQ(held("c1")->transcript->size(), 1) << "a push without a transcript keeps it";
  // c7 started a day earlier than c1, so it goes in below it. It is not open, and the push must
  // reach the list without making an entry for it.
  push(running("c7", {{"startedAt", "2025-05-01T09:00:00Z"}}));
  EXPECT_EQ(listed(), (QStringList{"c1", "c7"}));
  EXPECT_FALSE(container.exists(callProvider(QStringLiteral("c7")))) << "no entry is made for a push";
  // A record without an id cannot be matched to a call. It is logged and dropped, and the next
  // push is still handled.
  push(Json{{"status", "completed"}});
  EXPECT_TRUE(logged.contains(QStringLiteral("call.updated not read: the call has no id"))) << logged.lines().join('\n').toStdString();
  push(callJson("c7", {{"status", "deleted"}}));
  EXPECT_EQ(listed(), QStringList{"c1"});
}

TEST_F(CallsStateTest, AFinishedCallIsFetchedUntilItsSummaryComes) {
  serveCall(running("c1"));
  watchCall(QStringLiteral("c1"));
  clock.flush();
  const Json ended = callJson("c1", {{"summary", nullptr}, {"endedAt", "2025-05-02T09:06:35Z"}});
  // Scripted before the event is dispatched, because the end of the call sets off a fetch at once
  // and that fetch must find the ended record.
  http->on("GET", "/v1/calls/c1", Reply::json(ended));
  AppEventDispatcher dispatcher(container);
  dispatcher.dispatch(AppEvent::fromJson(Json{{"seq", 2}, {"type", "call.updated"}, {"data", ended}}));
  clock.flush();
  EXPECT_EQ(http->requestsTo("GET", "/v1/calls/c1").size(), 2) << "fetched at once when it ends";
  clock.advance(5s);
  EXPECT_EQ(http->requestsTo("GET", "/v1/calls/c1").size(), 3);
  clock.advance(5s);
  EXPECT_EQ(http->requestsTo("GET", "/v1/calls/c1").size(), 4) << "every 5 s";
  const QList<QDateTime> times = http->requestTimes();
  EXPECT_EQ(times[times.size() - 2].secsTo(times.last()), 5);

  http->on("GET", "/v1/calls/c1", Reply::json(callJson("c1", {{"summary", "   "}})));
  // Two more rounds of 5 seconds take the count from 4 to 6. A summary of spaces counts as none,
  // so the fetching goes on.
  clock.advance(5s);
  clock.advance(5s);
  EXPECT_EQ(http->requestsTo("GET", "/v1/calls/c1").size(), 6) << "a blank summary is still awaited";
  http->on("GET", "/v1/calls/c1", Reply::json(callJson("c1")));
  clock.advance(5s);
  const int withSummary = int(http->requestsTo("GET", "/v1/calls/c1").size());
  // At one fetch every 5 seconds a minute would bring twelve more, so an unchanged count shows
  // that the timer has stopped.
  clock.advance(60s);
  EXPECT_EQ(http->requestsTo("GET", "/v1/calls/c1").size(), withSummary) << "stops once the summary is in";
  EXPECT_EQ(held("c1")->summary, QStringLiteral("Booked a table for two at eight."));
}

TEST_F(CallsStateTest, TheSummaryWaitEndsThreeMinutesAfterTheCall) {
  serveCall(callJson("c1", {{"summary", nullptr}}));
  watchCall(QStringLiteral("c1"));
  // From 09:06:40 to 09:09:35 are 175 seconds: the first fetch and 35 more at steps of 5 seconds
  // make the 36 counted below. The rest of the ten minutes shows that nothing follows.
  clock.advance(10min);
  const QList<QDateTime> times = http->requestTimes();
  ASSERT_GE(times.size(), 2);
  EXPECT_LT(QDateTime(QDate(2025, 5, 2), QTime(9, 6, 35), Qt::UTC).secsTo(times.last()), 185);
  EXPECT_EQ(http->requestsTo("GET", "/v1/calls/c1").size(), 36) << "09:06:40 to 09:09:35, every 5 s";
}

TEST_F(CallsStateTest, AnsweringAndDeletingTellTheListAndAnalytics) {
  serveList({running("c1", {{"pendingQuestion", "Window seat?"}}), callJson("c2")});
  serveCall(running("c1", {{"pendingQuestion", "Window seat?"}}));
  serveCall(callJson("c2", {{"transcript", Json::array({{{"role", "user"}, {"text", "Hi"}}})}}));
  // The reply has no pending question any more. The held call takes over this record, which is how
  // the question leaves the screen.
  http->on("POST", "/v1/calls/c1/answer", Reply::json(running("c1")));
  http->on("DELETE", "/v1/calls/c2/recording", Reply::json(callJson("c2", {{"hasRecording", false}})));
  http->on("DELETE", "/v1/calls/c2", Reply::json(callJson("c2", {{"status", "deleted"}})));
  watchList();
  watchCall(QStringLiteral("c1"));
  watchCall(QStringLiteral("c2"));
  clock.flush();
  EXPECT_FALSE(finish(container.read(callProvider(QStringLiteral("c1")).notifier())->answer(QStringLiteral("Yes")))->error);
  EXPECT_EQ(held("c1")->pendingQuestion, std::nullopt);
  auto c2 = container.read(callProvider(QStringLiteral("c2")).notifier());
  EXPECT_FALSE(finish(c2->deleteRecording())->error);
  EXPECT_FALSE(held("c2")->hasRecording);
  // The deletion was made through the open call's notifier, and the record it got back must
  // replace the one in the list as well.
  EXPECT_FALSE(container.read(callsProvider).value()->value(1).hasRecording) << "the list too";
  EXPECT_FALSE(finish(c2->delete_())->error);
  EXPECT_EQ(listed(), QStringList{"c1"});
  EXPECT_EQ(events(), (QStringList{"call_question_answered", "call_recording_deleted", "call_deleted"}));
  EXPECT_EQ(propertiesOf("call_question_answered"), (Json{{"call_id", "c1"}, {"when", "during_call"}}));
  EXPECT_EQ(propertiesOf("call_deleted"), (Json{{"call_id", "c2"}}));

  // A refused deletion must leave the call in the list, so the row is not taken away before the
  // reply is in.
  http->on("DELETE", "/v1/calls/c1", Reply::json({{"error", {{"code", "call_in_progress"}}}}, 409));
  auto refused = finish(container.read(callProvider(QStringLiteral("c1")).notifier())->delete_());
  EXPECT_EQ(deleteCallError(refused->error), QStringLiteral("The call is still going."));
  EXPECT_EQ(listed(), QStringList{"c1"}) << "nothing changes before the server agrees";
}

TEST_F(CallsStateTest, ACallThatCannotLoadIsAnErrorAndARefreshKeepsAHeldCall) {
  // The first load has nothing to fall back on, so its failure shows as an error. Further down the
  // same failure comes while a call is held, and there it must not replace it.
  http->on("GET", "/v1/calls/c1", Reply::status(500));
  watchCall(QStringLiteral("c1"));
  clock.advance(5s);
  EXPECT_TRUE(container.read(callProvider(QStringLiteral("c1"))).hasError());
  serveCall(callJson("c1"));
  finish(container.read(callProvider(QStringLiteral("c1")).notifier())->refresh());
  ASSERT_TRUE(held("c1"));
  http->on("GET", "/v1/calls/c1", Reply::status(500));
  finish(container.read(callProvider(QStringLiteral("c1")).notifier())->refresh());
  EXPECT_EQ(held("c1")->id, QStringLiteral("c1"));
}

TEST(CallErrors, SentencesByCodeThenStatus) {
  // The message is just "x", so the sentences can come only from the code and the status. A null
  // code stands for a reply without one.
  auto api = [](int status, const char* code) {
    return std::make_exception_ptr(ApiException(QStringLiteral("x"), status, code ? std::optional<QString>(code) : std::nullopt));
  };
  struct Case {
    std::exception_ptr error;
    const char* place;
    const char* answer;
    const char* remove;
  };
  // A code outweighs the status: 400 with daily_limit speaks of the limit, and 400 without a code
  // speaks of the number. The same error also reads differently by what was tried, as the 409 row
  // shows. A null sentence means that action is not checked for that error.
  const Case cases[] = {
      {api(409, "call_in_progress"), "A call is already going. Wait for it to end.", "Vemba is no longer waiting on that.",
       "The call is still going."},
      {api(400, "daily_limit"), "That's all the calls for today. More tomorrow.", nullptr, nullptr},
      {api(503, "calls_unavailable"), "Calls aren't set up yet.", nullptr, nullptr},
      {api(502, "bad_gateway"), "The call couldn't be placed. Try again in a moment.", nullptr, nullptr},
      {api(400, nullptr), "That number can't be dialed.", nullptr, nullptr},
      {api(404, nullptr), "The call couldn't be placed. Try again.", nullptr, "That was already deleted."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(placeCallError(c.error), QString::fromUtf8(c.place));
    if (c.answer) {
      EXPECT_EQ(answerCallError(c.error), QString::fromUtf8(c.answer));
    }
    if (c.remove) {
      EXPECT_EQ(deleteCallError(c.error), QString::fromUtf8(c.remove));
    }
  }
}

}  // namespace
}  // namespace vemba::calls_test
