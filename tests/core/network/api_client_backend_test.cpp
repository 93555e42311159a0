/*
 * Checks what only a real socket can show about the API client: headers as the server receives
 * them, deadlines, dropped connections, redirects, oversized replies and the closing of a
 * cancelled request. A test registers replies on the fixture's backend, starts a call, usually
 * through run(), which turns the Qt event loop until the task ends, and then reads the outcome.
 * The backend also records the requests it received, and their number matters as much as the
 * outcome, since it shows whether anything was sent twice.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "core/container/container.h"
#include "core/network/api_client.h"
#include "core/network/api_exception.h"
#include "core/network/network_exception.h"
#include "core/network/qt_http_client.h"
#include "http_test_support.h"
#include "support/fake_backend.h"
#include "support/task_outcome.h"

using namespace std::chrono_literals;

namespace vemba {
namespace {

class StaticTokens : public AuthTokenProvider {
public:
  // The refresh flag is ignored, so a forced refresh yields the same token as before.
  QCoro::Task<std::optional<QString>> idToken(bool) override { co_return QStringLiteral("tok"); }
};

// The client over the real transport and a real server on 127.0.0.1, on real time: deadlines are
// short and only non-repeatable requests fail, so nothing waits for a retry.
class ApiClientBackendTest : public ::testing::Test {
protected:
  // The callback captures the fixture, so rejections from separate clients all land in the one
  // vector. Each call builds its own transport and token source.
  ApiClient client() {
    return ApiClient([this](SessionRejection r) { rejections.push_back(r); },
                     backend.url(QStringLiteral("/api")).toString(), std::make_shared<StaticTokens>(),
                     std::make_shared<QtHttpClient>());
  }

  template <class T>
  auto run(QCoro::Task<T> task) {
    // The outcome is shared with the running task. If the task does not end within 5 s, the wait
    // only records a failure and the unfinished outcome is still returned, so callers assert on
    // its value or error before they dereference it.
    auto out = testing::start(std::move(task));
    EXPECT_TRUE(QTest::qWaitFor([&] { return out->done; }, 5000));
    return out;
  }

  FakeBackend backend;
  std::vector<SessionRejection> rejections;
};

TEST_F(ApiClientBackendTest, ARoundTripCarriesTheHeadersAndDecodesTheReply) {
  // The handler wraps the body it parsed, so {"n":1} comes back as {"got":{"n":1}}. One comparison
  // then covers both the encoding of the request and the decoding of the reply, and the 201 shows
  // that success is not limited to 200.
  backend.on("POST", "/api/v1/things", [](const BackendRequest& r) {
    return BackendReply::json({{"got", r.json()}}, 201);
  });
  auto out = run(client().postJson(QStringLiteral("/v1/things"), Json{{"n", 1}}));
  ASSERT_TRUE(out->value);
  EXPECT_EQ(*out->value, (Json{{"got", {{"n", 1}}}}));
  const BackendRequest& seen = backend.requests().at(0);
  EXPECT_EQ(seen.header("authorization"), "Bearer tok");
  EXPECT_EQ(seen.header("x-vemba-caps"), ApiClient::kCapabilities);
  EXPECT_EQ(seen.header("accept"), "application/json");
  EXPECT_EQ(seen.header("content-type"), "application/json");
}

TEST_F(ApiClientBackendTest, HeadAndBodyDeadlinesAndADroppedConnection) {
  struct Case {
    const char* name;
    BackendReply reply;
    const char* message;
  };
  // The call's deadline is 150 ms. The first row delays the head by 1 s; the second sends the head
  // and part of the body in time and delays the rest, so it is the body's wait that expires. The
  // drop comes after 10 ms, well before the deadline, and so gives the other message.
  const Case cases[] = {
      {"slow head", BackendReply::json({{"a", 1}}).headDelay(1s),
       "That took too long. Check your connection and try again."},
      {"slow body", BackendReply::text(200, "{\"a\":", "application/json").write("1}", 1s),
       "That took too long. Check your connection and try again."},
      {"dropped", BackendReply::chunked(200, "application/json").write("{\"a\"").dropConnection(10ms),
       "Couldn't reach Vemba. Check your connection and try again."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The backend's record grows across the rows, so each row counts from where the last one
    // ended.
    const qsizetype before = backend.requests().size();
    backend.on("POST", "/api/v1/x", c.reply);
    // A plain POST is not repeated after a time-out or a drop, because the server may already have
    // acted on it.
    auto out = run(client().postJson(QStringLiteral("/v1/x"), Json::object(), 150ms));
    const auto* e = out->errorAs<NetworkException>();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->message(), QString::fromUtf8(c.message));
    EXPECT_EQ(backend.requests().size(), before + 1);
  }
}

TEST_F(ApiClientBackendTest, AnErrorReplyOverTheWire) {
  // The code in the body has two effects: the call throws with the server's message, and the
  // rejection callback is told that the account is waitlisted.
  backend.on("GET", "/api/v1/me",
             BackendReply::json({{"error", {{"code", "waitlisted"}, {"message", "You're on the list"}}}}, 403));
  auto out = run(client().getJson(QStringLiteral("/v1/me")));
  const auto* e = out->errorAs<ApiException>();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->statusCode(), 403);
  EXPECT_EQ(e->message(), QStringLiteral("You're on the list"));
  EXPECT_EQ(rejections, std::vector{SessionRejection::waitlisted});
}

// The provider lives at namespace scope and its lambda captures nothing, so the test hands it the
// client through this pointer. It must be set before the provider is first listened to.
ApiClient* entryApi = nullptr;
// The abort signal ties the request to the entry's life: when the entry is disposed after its last
// listener has gone, the signal stops the request.
inline const auto slowEntryProvider =
    AsyncProvider<Json>("slowEntryProvider", [](Ref& ref) {
      return entryApi->withAbort(ref.abortSignal()).getJson(QStringLiteral("/v1/slow"));
    }).autoDispose();

// The screen closed: its entry is disposed, the request stops at once and no retry follows.
TEST_F(ApiClientBackendTest, ADisposedEntrysRequestIsClosedAtOnceAndNeverRetried) {
  // The head and one byte of the body arrive and then nothing more, so the reply cannot complete
  // and the request is stopped in the middle of its body.
  backend.on("GET", "/api/v1/slow", BackendReply::chunked(200, "application/json").write("{").holdOpen());
  ApiClient api = client();
  entryApi = &api;
  Container container;
  auto sub = container.listen(slowEntryProvider, [](const AsyncValue<Json>&) {});
  // Without this wait the later check for zero connections could pass before the request had even
  // reached the server.
  ASSERT_TRUE(testing::runRealUntil([&] { return backend.openConnections() == 1; }, 5s));
  sub.close();
  container.flush();
  ASSERT_FALSE(container.exists(slowEntryProvider));
  EXPECT_TRUE(testing::runRealUntil([&] { return backend.openConnections() == 0; }, 1s))
      << "the server still has the connection open";
  // Longer than the first retry delay: nothing is sent again.
  testing::runRealUntil([] { return false; }, ApiClient::kRetryBaseDelay + 300ms);
  EXPECT_EQ(backend.requestsTo("GET", "/api/v1/slow").size(), 1);
  entryApi = nullptr;
}

// The API's headers (the bearer token, the capability header) never reach another origin.
TEST_F(ApiClientBackendTest, RedirectsStayOnTheSameOrigin) {
  // A second server listens on another port, and the port is part of an origin, so a redirect to
  // it leaves the origin.
  FakeBackend elsewhere;
  elsewhere.on("GET", "/steal", BackendReply::json({{"stolen", true}}));
  backend.on("GET", "/api/v1/away",
             BackendReply::status(302).header("Location", elsewhere.url(QStringLiteral("/steal")).toEncoded()));
  backend.on("GET", "/api/v1/old", BackendReply::status(302).header("Location", "/api/v1/new"));
  backend.on("GET", "/api/v1/new", BackendReply::json({{"moved", true}}));

  auto away = run(client().getJson(QStringLiteral("/v1/away")));
  // The refusal surfaces as a NetworkException, yet unlike other transport failures of a GET it is
  // not repeated.
  ASSERT_TRUE(away->errorAs<NetworkException>());
  EXPECT_TRUE(elsewhere.requests().isEmpty()) << "a request reached the other origin";
  EXPECT_EQ(backend.requestsTo("GET", "/api/v1/away").size(), 1) << "a refused redirect is not retried";

  auto moved = run(client().getJson(QStringLiteral("/v1/old")));
  ASSERT_TRUE(moved->value);
  EXPECT_EQ(*moved->value, (Json{{"moved", true}}));
  ASSERT_EQ(backend.requestsTo("GET", "/api/v1/new").size(), 1);
  EXPECT_EQ(backend.requestsTo("GET", "/api/v1/new").at(0).header("authorization"), "Bearer tok");
}

// Only the client's retry rules send again: Qt itself would repeat a GET whose connection dropped.
TEST_F(ApiClientBackendTest, ADroppedGetReachesTheServerOnlyAsOftenAsTheRetriesSay) {
  // The head promises 100 bytes and only five follow, so the reply cannot pass for a complete one.
  backend.on(
      "GET", "/api/v1/drop",
      BackendReply::raw("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"a\":"));
  QtHttpClient http;
  HttpRequest request;
  request.url = backend.url(QStringLiteral("/api/v1/drop"));
  // The transport is tried alone first, without the client's retry rules, so a second request here
  // could only come from the layers below.
  auto once = run(http.send(request));
  EXPECT_TRUE(once->errorAs<TransportError>());
  EXPECT_EQ(backend.requests().size(), 1) << "the transport sent the request again on its own";

  // The retries wait in real time, hence the longer limit.
  auto out = testing::runReal(client().getJson(QStringLiteral("/v1/drop")), 10s);
  ASSERT_TRUE(out->done);
  EXPECT_TRUE(out->errorAs<NetworkException>());
  // The first 1 is the direct send above, the second is the client's first attempt, and the
  // retries come on top: with two retries that makes 4.
  EXPECT_EQ(backend.requestsTo("GET", "/api/v1/drop").size(), 1 + 1 + ApiClient::kRetries);
}

// A reply past the cap is refused as it arrives: by its declared length, or by the bytes received
// while the server would go on sending.
TEST_F(ApiClientBackendTest, AnOversizedReplyIsRefusedWithoutBeingRead) {
  const qint64 cap = 64 * 1024;
  // One byte past the cap, 65537 against 65536, so the declared length alone is enough to refuse
  // it.
  backend.on("GET", "/api/v1/declared", BackendReply::text(200, QByteArray(cap + 1, 'x'), "application/json"));
  // The first piece, 32768 bytes, is under the cap; the second brings the total to 98304. No
  // length is declared and the reply does not end, so only a running count can refuse it.
  backend.on("GET", "/api/v1/endless",
             BackendReply::chunked(200, "application/json")
                 .write(QByteArray(cap / 2, ' '))
                 .write(QByteArray(cap, ' '))
                 .holdOpen());
  for (const char* path : {"/v1/declared", "/v1/endless"}) {
    SCOPED_TRACE(path);
    auto out = run(client().send("GET", QString::fromUtf8(path), ApiSendOptions().withMaxBodyBytes(cap)));
    const auto* e = out->errorAs<NetworkException>();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->message(), QStringLiteral("The reply was too large to read."));
    // The connection has to close, which shows that the client hung up and did not drain the rest.
    EXPECT_TRUE(testing::runRealUntil([&] { return backend.openConnections() == 0; }, 2s)) << "still reading";
  }
  EXPECT_EQ(backend.requests().size(), 2) << "a refused reply is not asked for again";
  // This is 20 * 1024 * 1024 bytes.
  EXPECT_EQ(ApiClient::kMaxBytesReplyBytes, 20971520);
}

}  // namespace
}  // namespace vemba
