/*
 * Runs the tasks' API client and the task notifier against a local back-end, so that paths,
 * queries and bodies are checked as they arrive on the server. The fixture fills the back-end with
 * tasks, serves it, and points a container's base URL and token provider at test values before
 * reading the client from it. Its tests send a call, wait for the end with runTask and look at the
 * last request received. The last test leaves the fixture aside and holds replies back, so that a
 * change of user or an event can fall in the middle of a fetch.
 */
#include <gtest/gtest.h>

#include <QTest>

#include <functional>

#include "core/network/api_providers.h"
#include "core/network/app_exception.h"
#include "core/utils/format_error.h"
#include "features/auth/domain/auth_providers.h"
#include "features/tasks/data/browser_task_notifier.h"
#include "features/tasks/data/tasks_api.h"
#include "support/fake_clock.h"
#include "support/fake_backend.h"
#include "support/run_task.h"
#include "support/scripted_tokens.h"
#include "support/sign_in_backend.h"

namespace vemba {
namespace {

// The tasks' endpoints over the real transport: the app's API client against the back-end on 127.0.0.1.
class TasksApiTest : public ::testing::Test {
protected:
  // The id holds a slash and a space so that path encoding shows. The steps stand as 2, a plain
  // string, 1, so both a sorted list and a kept non-object would be noticed.
  void SetUp() override {
    backend.putTask(QStringLiteral("conv-7"), Json{{"id", "a/b c"}, {"status", "running"}, {"goal", "Book"}},
                    {Json{{"step", 2}, {"narration", "Two"}}, "noise", Json{{"step", 1}}});
    backend.putTask(QStringLiteral("conv-8"), Json{{"id", "t-list"}});
    backend.taskAsList(QStringLiteral("t-list"));
    backend.serveOn(server);
    container = std::make_unique<Container>(std::vector<Override>{
        authTokenProvider.overrideWithValue(std::shared_ptr<AuthTokenProvider>(std::make_shared<ScriptedTokens>())),
        apiBaseUrlProvider.overrideWithValue(server.url().toString(QUrl::StripTrailingSlash))});
    api = container->read(tasksApiProvider);
  }

  // Members are destroyed in reverse order, so the client and its container go before the back-end
  // and the server they talk to.
  FakeBackend server;
  SignInBackend backend;
  std::unique_ptr<Container> container;
  std::shared_ptr<TasksApi> api;
};

TEST_F(TasksApiTest, ReadsTheNewestTaskAndOneTaskWithItsSteps) {
  const std::optional<BrowserTask> newest = runTask(api->latest(QStringLiteral("conv-7")));
  ASSERT_TRUE(newest);
  EXPECT_EQ(newest->id, QStringLiteral("a/b c"));
  const BackendRequest list = server.requestsTo("GET", "/v1/tasks").last();
  EXPECT_EQ(list.query.queryItemValue(QStringLiteral("conversationId")), QStringLiteral("conv-7"));
  EXPECT_EQ(list.query.queryItemValue(QStringLiteral("limit")), QStringLiteral("1"));
  EXPECT_FALSE(runTask(api->latest(QStringLiteral("conv-none"))));

  const TaskSnapshot snapshot = runTask(api->get(newest->id));
  // Left unencoded, the slash in the id would split it into two path segments; as %2F it stays
  // one.
  EXPECT_EQ(server.requests().last().encodedPath, QStringLiteral("/v1/tasks/a%2Fb%20c"));
  EXPECT_EQ(snapshot.task.goal, QStringLiteral("Book"));
  ASSERT_EQ(snapshot.steps.size(), 2) << "a step that is no object is dropped, the order kept";
  EXPECT_EQ(snapshot.steps[0].step, 2);
  EXPECT_EQ(snapshot.steps[1].step, 1);

  try {
    runTask(api->get(QStringLiteral("t-list")));
    ADD_FAILURE() << "a task that is a list was read";
  } catch (const FormatError& e) {
    EXPECT_STREQ(e.what(), "Expected a JSON object, got array");
  }
}

TEST_F(TasksApiTest, TheStartBodyKeepsItsKeysInOrder) {
  const QString constraints = QStringLiteral(
      "\"constraints\":\"Only log in. Once the account is signed in the job is finished: leave the cart, bookings, "
      "orders and the account's settings as they are, and keep to the existing account rather than making a new "
      "one.\"");
  struct Case {
    const char* name;
    std::optional<QString> startUrl;
    TasksApi::Details details;
    std::optional<Json> login;
    QString body;
  };
  // The bodies are compared as text, since a comparison of parsed JSON could miss a changed key
  // order. Without an address startUrl is still sent, as null, while empty details and an absent
  // login leave their keys out.
  const std::vector<Case> cases{
      {"everything given", QStringLiteral("https://www.myntra.com/login"),
       {{QStringLiteral("Mobile number"), QStringLiteral("9876543210")}}, Json{{"username", "ana"}},
       QStringLiteral("{\"goal\":\"Sign in\",\"startUrl\":\"https://www.myntra.com/login\",") + constraints +
           QStringLiteral(",\"details\":{\"Mobile number\":\"9876543210\"},\"maxSteps\":100,\"maxSeconds\":300,"
                          "\"keepSignIn\":true,\"login\":{\"username\":\"ana\"}}")},
      {"no address, details or login", std::nullopt, {}, std::nullopt,
       QStringLiteral("{\"goal\":\"Sign in\",\"startUrl\":null,") + constraints +
           QStringLiteral(",\"maxSteps\":100,\"maxSeconds\":300,\"keepSignIn\":true}")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BrowserTask task = runTask(api->start(QStringLiteral("Sign in"), c.startUrl, c.details, c.login));
    EXPECT_FALSE(task.id.isEmpty());
    EXPECT_EQ(QString::fromUtf8(server.requestsTo("POST", "/v1/tasks").last().body), c.body);
  }
}

TEST_F(TasksApiTest, TaskActionsPostTheirBodiesToTheTasksOwnPath) {
  const QString id = QStringLiteral("a/b c");
  struct Case {
    const char* action;
    std::function<QCoro::Task<>()> send;
    Json body;
  };
  // Values out of range are brought to the nearest limit before sending: a tap at y 1.5 goes out
  // as 1.0 and a scroll of -9000 as -4000, while 0.25 and -120.5 pass unchanged. A sign-in without
  // a phone leaves the key out, and cancel and handback send an empty object.
  const std::vector<Case> cases{
      {"cancel", [&] { return api->cancel(id); }, Json::object()},
      {"handback", [&] { return api->handback(id); }, Json::object()},
      {"input", [&] { return api->input(id, TaskInput::tap(0.25, 1.5)); }, Json{{"kind", "tap"}, {"x", 0.25}, {"y", 1.0}}},
      {"input", [&] { return api->input(id, TaskInput::scroll(-120.5, -9000)); },
       Json{{"kind", "scroll"}, {"dx", -120.5}, {"dy", -4000.0}}},
      {"input", [&] { return api->input(id, TaskInput::type(QStringLiteral("Koramangala 5th block"))); },
       Json{{"kind", "type"}, {"text", "Koramangala 5th block"}}},
      {"input", [&] { return api->input(id, TaskInput::enter()); }, Json{{"kind", "key"}, {"key", "Enter"}}},
      {"input", [&] { return api->input(id, TaskInput::back()); }, Json{{"kind", "back"}}},
      {"sign-in", [&] { return api->signIn(id, QStringLiteral("phone"), QStringLiteral("+919876543210")); },
       Json{{"method", "phone"}, {"phone", "+919876543210"}}},
      {"sign-in", [&] { return api->signIn(id, QStringLiteral("google"), std::nullopt); }, Json{{"method", "google"}}},
      {"tap", [&] { return api->tap(id, 0.5, 0.125); }, Json{{"x", 0.5}, {"y", 0.125}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body.dump());
    runTask(c.send());
    const BackendRequest sent = server.requests().last();
    // The path carries the encoded id, and the back-end must get "a/b c" back from it, which the
    // check of got.task shows.
    EXPECT_EQ(sent.encodedPath, QStringLiteral("/v1/tasks/a%2Fb%20c/") + QString::fromLatin1(c.action));
    EXPECT_EQ(sent.json(), c.body);
    EXPECT_TRUE(sent.header("authorization").startsWith("Bearer "));
    const SignInBackend::Received got = backend.received().last();
    EXPECT_EQ(got.task, id);
    EXPECT_EQ(got.action, QString::fromLatin1(c.action));
    EXPECT_EQ(got.body, c.body);
  }

  // Ids that would name another path are refused before anything is sent.
  const qsizetype sent = server.requests().size();
  // As path segments, dots are resolved away: "/v1/tasks/../cancel" would become "/v1/cancel". The
  // request count taken before the loop shows that none of the three went out.
  for (const char* bad : {"", ".", ".."})
    EXPECT_THROW(runTask(api->cancel(QString::fromLatin1(bad))), AppException) << bad;
  EXPECT_EQ(server.requests().size(), sent);
}

// The entry's fetch over the wire, its replies held by the back-end: a change of user while one is held
// publishes nothing of the previous user's, and an event heard meanwhile is kept over the fetched task.
TEST(BrowserTaskOverTheWire, AHeldFetchYieldsToAChangeOfUserAndToEventsHeardMeanwhile) {
  using namespace std::chrono_literals;
  FakeClock clock;
  FakeBackend server;
  SignInBackend backend;
  backend.putTask(QStringLiteral("conv-1"), Json{{"id", "t1"}, {"status", "running"}, {"createdAt", "2025-06-11T08:00:00Z"}});
  // The hold leaves 300 ms between a read's arrival and its reply, in which the test changes the
  // user or applies an event.
  backend.holdReads(300ms);
  backend.serveOn(server);
  // The override reads this variable by reference, so a new value is seen only once the provider
  // is invalidated and built again.
  std::optional<QString> uid = QStringLiteral("u1");
  Container container({authTokenProvider.overrideWithValue(std::shared_ptr<AuthTokenProvider>(std::make_shared<ScriptedTokens>())),
                       apiBaseUrlProvider.overrideWithValue(server.url().toString(QUrl::StripTrailingSlash)),
                       currentUidProvider.overrideWith([&uid](Ref&) { return uid; })});
  const QString id = QStringLiteral("conv-1");
  std::vector<std::optional<TaskSnapshot>> seen;
  Subscription keep =
      container.listen(browserTaskProvider(id), [&](const std::optional<TaskSnapshot>& next) { seen.push_back(next); });
  auto entry = [&] { return container.read(browserTaskProvider(id).notifier()); };
  auto reads = [&] { return backend.received("GET", QStringLiteral("list")).size(); };

  auto first = testing::start(entry()->refresh());
  // The user may change only once the list read has arrived; earlier, there would be no held fetch
  // to overtake.
  ASSERT_TRUE(QTest::qWaitFor([&] { return reads() == 1; }, 5000));
  uid = QStringLiteral("u2");
  container.invalidate(currentUidProvider);
  clock.flush();
  // Only after the fetch has ended does an empty seen prove anything.
  ASSERT_TRUE(QTest::qWaitFor([&] { return first->done; }, 5000));
  EXPECT_TRUE(seen.empty()) << "the previous user's task was published";

  auto second = testing::start(entry()->refresh());
  ASSERT_TRUE(QTest::qWaitFor([&] { return reads() == 2; }, 5000));
  // The held reply says "running" and this event "waiting_user", so the status read at the end
  // tells which of the two won.
  entry()->applyUpdated(Json{{"taskId", "t1"}, {"task", {{"id", "t1"}, {"status", "waiting_user"}}}});
  ASSERT_TRUE(QTest::qWaitFor([&] { return second->done; }, 5000));
  // The count spans both refreshes: two list reads, yet one read of the task itself.
  EXPECT_EQ(backend.received("GET", QString()).size(), 1) << "the task was read";
  ASSERT_TRUE(container.read(browserTaskProvider(id)));
  EXPECT_EQ(container.read(browserTaskProvider(id))->task.status, TaskStatus::waitingUser);
}

}  // namespace
}  // namespace vemba
