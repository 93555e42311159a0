/*
 * Scripts a local back-end, then checks both ends of an exchange: what the client sent and what
 * the app makes of the reply. Requests go out through CallsApi or a provider's notifier, and the
 * resulting state is read back from the container. The sockets are real, so a started task has no
 * reply yet and the tests wait on the Qt event loop before they look.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "core/network/app_event.h"
#include "core/network/app_event_dispatcher.h"
#include "features/calls/data/calls_api.h"
#include "features/calls/domain/call_errors.h"
#include "features/calls/domain/call_words.h"
#include "features/calls/presentation/calls_notifier.h"
#include "support/calls_backend.h"
#include "support/fake_backend.h"
#include "support/task_outcome.h"

namespace vemba {
namespace {

// The calls over the real transport: the app's API client against a back-end on 127.0.0.1, its live
// frames applied through the dispatcher.
class CallsBackendTest : public ::testing::Test {
protected:
  CallsBackendTest()
      : calls(backend), container(calls.overrides()) {}

  // Runs the Qt event loop until the task is done or 5 seconds have passed, as the replies need
  // the loop to arrive. A timeout is recorded as a failure but does not end the test, so the
  // outcome returned may still be unfinished.
  template <class T>
  auto finish(QCoro::Task<T> task) {
    auto out = testing::start(std::move(task));
    EXPECT_TRUE(QTest::qWaitFor([&] { return out->done; }, 5000));
    return out;
  }
  std::optional<PhoneCall> shown(const QString& id) { return container.read(callProvider(id)).value(); }
  std::shared_ptr<CallsApi> api() { return container.read(callsApiProvider); }

  // The order of these members matters: calls is built on backend, container takes its overrides
  // from calls, and keep comes last so that the subscriptions are dropped before the container
  // they listen to.
  FakeBackend backend;
  CallsBackend calls;
  Container container;
  std::vector<Subscription> keep;
};

TEST_F(CallsBackendTest, PlacingRefusalsReadAsTheirSentences) {
  struct Case {
    int status;
    const char* code;
    const char* sentence;
  };
  const Case cases[] = {
      {409, "call_in_progress", "A call is already going. Wait for it to end."},
      {429, "daily_limit", "That's all the calls for today. More tomorrow."},
      {503, "calls_unavailable", "Calls aren't set up yet."},
      {502, "bad_gateway", "The call couldn't be placed. Try again in a moment."},
      {400, "", "That number can't be dialed."},
  };
  for (const Case& c : cases) {
    calls.refusePlacing(c.status, QString::fromLatin1(c.code));
    auto out = finish(api()->place(QStringLiteral("Dr. Rao"), CallLanguage::hindi, QString(), QStringLiteral("+919845012345")));
    ASSERT_TRUE(out->error) << c.code;
    EXPECT_EQ(placeCallError(out->error), QString::fromUtf8(c.sentence)) << c.code;
  }
  // Five refusals must leave five recorded requests. If the client tried again by itself after a
  // 502 or 503, one tap could ring the person twice.
  EXPECT_EQ(calls.placed().size(), 5) << "each placed once";
  calls.clearRefusal();
  auto placed = finish(api()->place(QStringLiteral("Dr. Rao"), CallLanguage::hindi, QStringLiteral(" Book "), QStringLiteral("+919845012345")));
  ASSERT_TRUE(placed->value);
  EXPECT_EQ(placed->value->phase(), CallPhase::placing);
  EXPECT_EQ(calls.placed().last(), (Json{{"to", "+919845012345"}, {"caller", "Dr. Rao"}, {"note", "Book"}, {"language", "hi"}}));
}

TEST_F(CallsBackendTest, ACallFollowedThroughItsPhasesByItsFrames) {
  calls.setCall(CallsBackend::call(QStringLiteral("c/1"), {{"status", "queued"}, {"endedAt", nullptr}, {"summary", nullptr},
                                                           {"durationSeconds", nullptr}, {"hasRecording", false}}));
  // Both providers are listened to before the first frame, because a frame updates the entry of an
  // open call but does not create one.
  keep.push_back(container.listen(callsProvider, [](const auto&) {}));
  keep.push_back(container.listen(callProvider(QStringLiteral("c/1")), [](const auto&) {}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(QStringLiteral("c/1")).has_value(); }, 5000));
  EXPECT_EQ(calls.listLimits(), QStringList{"50"});
  // The slash of the id must travel as %2F, or c/1 would become two path segments. The request is
  // looked up by its decoded path and then checked in its encoded form.
  EXPECT_EQ(backend.requestsTo("GET", "/v1/calls/c/1").value(0).encodedPath, QStringLiteral("/v1/calls/c%2F1"));

  AppEventDispatcher dispatcher(container);
  struct Step {
    Json changes;
    const char* state;
  };
  // Steps two and three have the same status; the pending question alone turns "On the call" into
  // "Waiting on you", and an explicit null takes it back.
  const Step steps[] = {
      {{{"status", "ringing"}}, "Ringing…"},
      {{{"status", "in-progress"}, {"pendingQuestion", "Window seat?"}}, "Waiting on you"},
      {{{"status", "in-progress"}, {"pendingQuestion", nullptr}}, "On the call"},
      {{{"status", "completed"}, {"endedAt", "2025-05-02T09:06:35Z"}, {"durationSeconds", 95}}, "Call ended"},
  };
  for (const Step& s : steps) {
    dispatcher.dispatch(AppEvent::fromJson(Json::parse(calls.update(QStringLiteral("c/1"), s.changes).toStdString())));
    ASSERT_TRUE(QTest::qWaitFor([&] { return callState(*shown(QStringLiteral("c/1"))) == QString::fromUtf8(s.state); }, 5000))
        << s.state;
    // Read without a wait of its own: once the open call shows the new state, the same frame must
    // have reached the list.
    EXPECT_EQ(callState(container.read(callsProvider).value()->value(0)), QString::fromUtf8(s.state)) << "the list too";
  }
}

TEST_F(CallsBackendTest, AnswersDeletesAndTheRecording) {
  calls.setCall(CallsBackend::call(QStringLiteral("live"), {{"status", "in-progress"}, {"endedAt", nullptr}, {"pendingQuestion", "?"}}));
  calls.setCall(CallsBackend::call(QStringLiteral("done")));
  calls.setRecording(QStringLiteral("done"), QByteArray(2048, 'r'), "audio/x-whatever");
  keep.push_back(container.listen(callProvider(QStringLiteral("live")), [](const auto&) {}));
  keep.push_back(container.listen(callProvider(QStringLiteral("done")), [](const auto&) {}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(QStringLiteral("live")) && shown(QStringLiteral("done")); }, 5000));
  auto live = container.read(callProvider(QStringLiteral("live")).notifier());
  auto done = container.read(callProvider(QStringLiteral("done")).notifier());

  EXPECT_FALSE(finish(live->answer(QStringLiteral("Yes")))->error);
  EXPECT_EQ(calls.answers().last(), (Json{{"id", "live"}, {"text", "Yes"}}));
  EXPECT_EQ(answerCallError(finish(live->answer(QStringLiteral("Again")))->error), QStringLiteral("Vemba is no longer waiting on that."));
  EXPECT_EQ(deleteCallError(finish(live->delete_())->error), QStringLiteral("The call is still going."));
  EXPECT_EQ(deleteCallError(finish(live->deleteRecording())->error), QStringLiteral("The call is still going."));

  EXPECT_EQ(*finish(api()->recording(QStringLiteral("done")))->value, QByteArray(2048, 'r'));
  // The recording is deleted before the call, while there is still a call to hold it. Each
  // deletion is then repeated and must be refused as already done.
  EXPECT_FALSE(finish(done->deleteRecording())->error);
  EXPECT_FALSE(shown(QStringLiteral("done"))->hasRecording);
  EXPECT_EQ(deleteCallError(finish(done->deleteRecording())->error), QStringLiteral("That was already deleted."));
  EXPECT_FALSE(finish(done->delete_())->error);
  EXPECT_EQ(deleteCallError(finish(done->delete_())->error), QStringLiteral("That was already deleted."));
}

}  // namespace
}  // namespace vemba
