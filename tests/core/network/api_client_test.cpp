/*
 * Pins down the API client's rules for retries, token refresh, error messages, headers and
 * cancellation, with a scripted HTTP client and a fake clock in place of network and real time. A
 * test scripts replies by method and path, starts a call and then moves the clock. clock.flush()
 * runs what is due now, while clock.advance() also lets time pass, so a call that is done after
 * flush() alone waited for no delay. The HTTP client records the requests it got, and the fixture
 * keeps the reported rejections and the token source's call counts. Reply decoding and the
 * rejection hub are tested directly, without the fixture.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QUrlQuery>

#include "core/network/api_client.h"
#include "core/network/api_exception.h"
#include "core/network/network_exception.h"
#include "core/network/session_rejections.h"
#include "core/utils/debug_log.h"
#include "support/fake_clock.h"
#include "support/fake_http_client.h"
#include "support/task_outcome.h"

using namespace std::chrono_literals;

namespace vemba {
namespace {

using testing::start;
using Reply = FakeHttpClient::Reply;

// A token source whose answers the test scripts.
class FakeTokens : public AuthTokenProvider {
public:
  // The answer to a plain request; an empty optional stands for having no token, in which case the
  // request goes out without an Authorization header.
  std::optional<QString> token = QStringLiteral("t1");
  // The answer to a forced refresh. It differs from the plain token so that the tests can tell
  // which of the two a request carried.
  std::optional<QString> refreshed = QStringLiteral("t2");
  // Makes both kinds of request throw. The call is counted before the throw, so the counters
  // include failed calls.
  bool fail = false;
  int plainCalls = 0;
  int forcedCalls = 0;

  QCoro::Task<std::optional<QString>> idToken(bool forceRefresh) override {
    (forceRefresh ? forcedCalls : plainCalls)++;
    if (fail) throw std::runtime_error("token source down");
    co_return std::optional<QString>(forceRefresh ? refreshed : token);  // a copy: QCoro moves an lvalue out
  }
};

class ApiClientTest : public ::testing::Test {
protected:
  // Clients made here share the fixture's HTTP client and token source, so calls from separate
  // temporary clients follow one script and add to one record. Replacing either pointer affects
  // only clients made afterwards.
  ApiClient client() {
    return ApiClient([this](SessionRejection r) { rejections.push_back(r); }, QStringLiteral("https://api.test/api"),
                     tokens, http);
  }

  // Takes the index of a request in the order of sending, which must already have been sent. The
  // result is empty if the request had no Authorization header.
  QByteArray bearer(int request) const { return headerValue(http->requests().at(request).headers, "authorization"); }

  // Declared first, so the clock exists before the other members are built and is destroyed after
  // them.
  FakeClock clock;
  std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
  std::shared_ptr<FakeTokens> tokens = std::make_shared<FakeTokens>();
  std::vector<SessionRejection> rejections;
};

// The shape the client reads errors from: an "error" object with code, message and requestId.
Json errorBody(const char* code, const char* message) {
  return Json{{"error", {{"code", code}, {"message", message}, {"requestId", "r1"}}}};
}

TEST_F(ApiClientTest, RetriesAGatewayErrorOfAGetAfter600And1200Ms) {
  // A single scripted reply answers every request to this path, so all attempts see the 503.
  http->on("GET", "/api/v1/me", Reply::status(503));
  auto out = start(client().getJson(QStringLiteral("/v1/me")));
  clock.flush();
  EXPECT_EQ(http->requests().size(), 1);
  // The attempts go out at 0, 600 and 1800 ms: the second wait is twice the first. Each wait is
  // checked 1 ms before its end and again at its end, so a shorter or longer delay fails.
  clock.advance(599ms);
  EXPECT_EQ(http->requests().size(), 1);
  clock.advance(1ms);
  EXPECT_EQ(http->requests().size(), 2);
  clock.advance(1199ms);
  EXPECT_EQ(http->requests().size(), 2);
  clock.advance(1ms);
  EXPECT_EQ(http->requests().size(), 3);
  // Long past any further wait, this shows that there is no fourth attempt and that the call ends
  // with the last error.
  clock.advance(10s);
  ASSERT_TRUE(out->done);
  EXPECT_EQ(http->requests().size(), 3);
  const auto* e = out->errorAs<ApiException>();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->statusCode(), 503);
  // The 503 has no body, so the text is chosen from the status and there is no code.
  EXPECT_EQ(e->message(), QStringLiteral("Vemba is having trouble right now. Try again shortly."));
  EXPECT_EQ(e->code(), std::nullopt);
  // Every attempt carries the same token.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(bearer(i), "Bearer t1");
}

TEST_F(ApiClientTest, GatewayRetryEndsWithTheServersMessageOrASuccess) {
  // Replies in a list are handed out in order, one per request. The first error has no body and
  // the later one does, and it is the later one the caller gets, with the server's own text and
  // code.
  http->on("GET", "/api/v1/a", {Reply::status(502), Reply::json(errorBody("busy", "Try later"), 504)});
  // A DELETE counts as repeatable, so the 503 is hidden from the caller by the success that
  // follows.
  http->on("DELETE", "/api/v1/b", {Reply::status(503), Reply::json({{"ok", true}})});
  auto a = start(client().getJson(QStringLiteral("/v1/a")));
  auto b = start(client().deleteJson(QStringLiteral("/v1/b")));
  // Enough for both waits, 600 + 1200 = 1800 ms.
  clock.advance(5s);
  ASSERT_TRUE(a->errorAs<ApiException>());
  EXPECT_EQ(a->errorAs<ApiException>()->message(), QStringLiteral("Try later"));
  EXPECT_EQ(a->errorAs<ApiException>()->code(), QStringLiteral("busy"));
  ASSERT_TRUE(b->value);
  EXPECT_EQ(*b->value, (Json{{"ok", true}}));
}

TEST_F(ApiClientTest, OnlyRepeatableRequestsAreRetriedAndA500Never) {
  http->on("POST", "/api/v1/post", Reply::status(503));
  http->on("POST", "/api/v1/again", Reply::status(503));
  http->on("GET", "/api/v1/broken", Reply::status(500));
  // PUT is not repeated here, although HTTP itself counts it as idempotent.
  http->on("PUT", "/api/v1/put", Reply::status(502));
  auto post = start(client().postJson(QStringLiteral("/v1/post")));
  // The caller vouches that this POST can be repeated, and it then gets the same two retries as a
  // GET. The flag is the last argument, so the body and the deadline have to be spelled out.
  auto again = start(client().postJson(QStringLiteral("/v1/again"), Json::object(), 30s, /*idempotent=*/true));
  auto broken = start(client().getJson(QStringLiteral("/v1/broken")));
  auto put = start(client().putJson(QStringLiteral("/v1/put")));
  // By now any retry would have gone out, so the counts are final: 1 for the plain POST, 3 for the
  // idempotent one, and 1 each for the 500 and the PUT.
  clock.advance(10s);
  EXPECT_EQ(http->requestsTo("POST", "/api/v1/post").size(), 1);
  EXPECT_EQ(http->requestsTo("POST", "/api/v1/again").size(), 3);
  EXPECT_EQ(http->requestsTo("GET", "/api/v1/broken").size(), 1);
  EXPECT_EQ(http->requestsTo("PUT", "/api/v1/put").size(), 1);
  EXPECT_EQ(post->errorAs<ApiException>()->statusCode(), 503);
  EXPECT_EQ(broken->errorAs<ApiException>()->message(),
            QStringLiteral("Vemba is having trouble right now. Try again shortly."));
}

TEST_F(ApiClientTest, A401IsAnsweredByOneRefreshAndARepeatWithTheNewToken) {
  // The first request gets the 401 and the repeat gets the object, so success is possible only if
  // the client asks again.
  http->on("GET", "/api/v1/me", {Reply::status(401), Reply::json({{"id", "u1"}})});
  auto out = start(client().getJson(QStringLiteral("/v1/me")));
  clock.flush();  // the repeat goes at once, without waiting
  ASSERT_TRUE(out->done);
  EXPECT_EQ(*out->value, (Json{{"id", "u1"}}));
  EXPECT_EQ(tokens->forcedCalls, 1);
  EXPECT_EQ(bearer(0), "Bearer t1");
  EXPECT_EQ(bearer(1), "Bearer t2");
  // A 401 cured by the refresh is not a rejected session, so nothing is reported.
  EXPECT_TRUE(rejections.empty());
}

TEST_F(ApiClientTest, A401AfterTheRefreshIsReportedAndThrown) {
  // Both the first request and the repeat get the 401. That makes two requests and one refresh,
  // and the client then gives up and does not refresh in a loop.
  http->on("GET", "/api/v1/me", Reply::status(401));
  http->on("GET", "/api/v1/said", Reply::json(errorBody("expired", "Token revoked"), 401));
  auto out = start(client().getJson(QStringLiteral("/v1/me")));
  clock.flush();
  EXPECT_EQ(http->requestsTo("GET", "/api/v1/me").size(), 2);
  EXPECT_EQ(tokens->forcedCalls, 1);
  // Reported once for the whole call, not once for each of the two 401 replies.
  EXPECT_EQ(rejections, std::vector{SessionRejection::unauthorized});
  ASSERT_TRUE(out->errorAs<ApiException>());
  EXPECT_EQ(out->errorAs<ApiException>()->statusCode(), 401);
  EXPECT_EQ(out->errorAs<ApiException>()->message(), QStringLiteral("Your session has expired. Sign in again."));

  auto said = start(client().getJson(QStringLiteral("/v1/said")));
  clock.flush();
  // Text sent by the server takes the place of the general message for the status.
  EXPECT_EQ(said->errorAs<ApiException>()->message(), QStringLiteral("Token revoked"));
}

TEST_F(ApiClientTest, WhoseRefreshGivesWhatReportsA401) {
  struct Case {
    const char* name;
    std::optional<QString> token;
    std::optional<QString> refreshed;
    bool failTokens;
    int requests;
    int forced;
    bool reported;
  };
  // A 401 is reported only if a token was sent and the refresh also yielded one. If the refresh
  // returns the token already used, a repeat would be pointless, so it is reported after one
  // request. If it returns none there is nothing to repeat with. A request sent without a token is
  // not refreshed at all, and a failing token source ends up in that same case, hence 0 forced
  // calls.
  const Case cases[] = {
      {"same token: reported at once, no repeat", QStringLiteral("t1"), QStringLiteral("t1"), false, 1, 1, true},
      {"refresh yields none: signed out, not reported", QStringLiteral("t1"), std::nullopt, false, 1, 1, false},
      {"sent without a token: not refreshed, not reported", std::nullopt, QStringLiteral("t2"), false, 1, 0, false},
      {"token source fails: counts as none", QStringLiteral("t1"), QStringLiteral("t2"), true, 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new HTTP client and token source for each row start the counts at 0; the rejections are
    // cleared for the same reason.
    auto fresh = std::make_shared<FakeHttpClient>();
    fresh->on("GET", "/api/v1/me", Reply::status(401));
    http = fresh;
    tokens = std::make_shared<FakeTokens>();
    tokens->token = c.token;
    tokens->refreshed = c.refreshed;
    tokens->fail = c.failTokens;
    rejections.clear();
    auto out = start(client().getJson(QStringLiteral("/v1/me")));
    clock.flush();
    ASSERT_TRUE(out->errorAs<ApiException>());
    EXPECT_EQ(out->errorAs<ApiException>()->statusCode(), 401);
    EXPECT_EQ(http->requests().size(), c.requests);
    EXPECT_EQ(tokens->forcedCalls, c.forced);
    EXPECT_EQ(rejections.size(), c.reported ? 1u : 0u);
    // The header must be missing exactly when no token could be had, either because there was none
    // or because the source threw.
    EXPECT_EQ(bearer(0).isEmpty(), !c.token || c.failTokens);
  }
}

// Two codes in the body, waitlisted and account_disabled, are also reported as session rejections.
// Any other 403 concerns only the one request and just throws, so it must not affect the session.
TEST_F(ApiClientTest, A403ReportsOnlyTheAccessCodes) {
  struct Case {
    Json body;
    std::optional<SessionRejection> rejection;
    const char* message;
  };
  const Case cases[] = {
      {errorBody("waitlisted", "On the list"), SessionRejection::waitlisted, "On the list"},
      {errorBody("account_disabled", "Off"), SessionRejection::disabled, "Off"},
      {errorBody("forbidden", "Not yours"), std::nullopt, "Not yours"},
      {Json::object(), std::nullopt, "You don't have access to that."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body.dump());
    rejections.clear();
    // Each row scripts the same path again and relies on the new reply taking the place of the old
    // one.
    http->on("POST", "/api/v1/x", Reply::json(c.body, 403));
    auto out = start(client().postJson(QStringLiteral("/v1/x")));
    clock.flush();
    ASSERT_TRUE(out->errorAs<ApiException>());
    EXPECT_EQ(out->errorAs<ApiException>()->statusCode(), 403);
    EXPECT_EQ(out->errorAs<ApiException>()->message(), QString::fromUtf8(c.message));
    if (c.rejection) {
      EXPECT_EQ(rejections, std::vector{*c.rejection});
    } else {
      EXPECT_TRUE(rejections.empty());
    }
  }
  // Checked after all the rows: a 403 does not lead to a token refresh, whatever its code.
  EXPECT_EQ(tokens->forcedCalls, 0);
}

TEST_F(ApiClientTest, TransportFailuresOfAPost) {
  // Refused: the request never reached the server, so even a plain POST goes again.
  http->on("POST", "/api/v1/refused", {Reply::fail(TransportErrorKind::connectionRefused), Reply::json({{"ok", 1}})});
  auto refused = start(client().postJson(QStringLiteral("/v1/refused")));
  // The repeat of a refused connection waits the same 600 ms as the first retry of a gateway
  // error.
  clock.advance(599ms);
  EXPECT_FALSE(refused->done);
  clock.advance(1ms);
  ASSERT_TRUE(refused->done);
  EXPECT_EQ(*refused->value, (Json{{"ok", 1}}));

  // A time-out may have reached it: not repeated.
  http->on("POST", "/api/v1/slow", Reply::never());
  auto slow = start(client().postJson(QStringLiteral("/v1/slow"), Json::object(), 5s));
  // Exactly the call's deadline, so the call has to end now, with no retry pending.
  clock.advance(5s);
  ASSERT_TRUE(slow->done);
  EXPECT_EQ(http->requestsTo("POST", "/api/v1/slow").size(), 1);
  const auto* e = slow->errorAs<NetworkException>();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->message(), QStringLiteral("That took too long. Check your connection and try again."));
  try {
    // The cause is kept as an exception pointer, so its type can be read only by throwing it
    // again. A cause of another type would escape the handler and fail the test.
    std::rethrow_exception(e->cause());
  } catch (const TransportError& cause) {
    EXPECT_EQ(cause.kind(), TransportErrorKind::timeout);
  }

  // A failed TLS handshake is not among the cases in which a plain POST goes again, and it shares
  // the message for an unreachable server.
  http->on("POST", "/api/v1/tls", Reply::fail(TransportErrorKind::tls));
  auto tls = start(client().postJson(QStringLiteral("/v1/tls")));
  clock.advance(5s);
  EXPECT_EQ(http->requestsTo("POST", "/api/v1/tls").size(), 1);
  EXPECT_EQ(tls->errorAs<NetworkException>()->message(),
            QStringLiteral("Couldn't reach Vemba. Check your connection and try again."));
}

TEST_F(ApiClientTest, TransportFailuresOfAGetAreRetriedTwice) {
  http->on("GET", "/api/v1/slow", Reply::never());
  http->on("GET", "/api/v1/down", Reply::fail(TransportErrorKind::hostLookupFailed));
  auto slow = start(client().getJson(QStringLiteral("/v1/slow")));
  auto down = start(client().getJson(QStringLiteral("/v1/down")));
  // At 30 s for each attempt, the slow call takes 30 + 0.6 + 30 + 1.2 + 30 = 91.8 s, which fits
  // within the two minutes. The failed lookups need only the two waits.
  clock.advance(2min);
  EXPECT_EQ(http->requestsTo("GET", "/api/v1/slow").size(), 3);
  EXPECT_EQ(http->requestsTo("GET", "/api/v1/down").size(), 3);
  EXPECT_EQ(slow->errorAs<NetworkException>()->message(),
            QStringLiteral("That took too long. Check your connection and try again."));
  EXPECT_EQ(down->errorAs<NetworkException>()->message(),
            QStringLiteral("Couldn't reach Vemba. Check your connection and try again."));
}

TEST_F(ApiClientTest, DecodesRepliesAndRefusesUnreadableOnes) {
  // A reply without a body, be it a 204 or an empty 200, decodes to JSON null and is not an error.
  http->on("DELETE", "/api/v1/none", Reply::status(204));
  http->on("GET", "/api/v1/empty", Reply::text(200, ""));
  http->on("GET", "/api/v1/html", Reply::text(200, "<html><body>Gateway</body></html>", "text/html"));
  // The byte e9 is é in ISO-8859-1 but is not valid UTF-8 at this place, so the charset in the
  // header has to be honoured. The result must be the same two bytes, c3 a9, that the UTF-8 reply
  // below carries.
  http->on("GET", "/api/v1/latin", Reply::text(200, "{\"n\":\"\xe9t\xe9\"}", "application/json; charset=ISO-8859-1"));
  http->on("GET", "/api/v1/utf8", Reply::text(200, "{\"n\":\"\xc3\xa9t\xc3\xa9\"}", "application/json"));
  auto none = start(client().deleteJson(QStringLiteral("/v1/none")));
  auto empty = start(client().getJson(QStringLiteral("/v1/empty")));
  auto html = start(client().getJson(QStringLiteral("/v1/html")));
  auto latin = start(client().getJson(QStringLiteral("/v1/latin")));
  auto utf8 = start(client().getJson(QStringLiteral("/v1/utf8")));
  clock.flush();
  EXPECT_TRUE(none->value->is_null());
  EXPECT_TRUE(empty->value->is_null());
  // The request itself succeeded, so an unreadable body is an ApiException that carries status
  // 200, not a NetworkException.
  const auto* e = html->errorAs<ApiException>();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->message(), QStringLiteral("The server sent an unreadable reply."));
  EXPECT_EQ(e->statusCode(), 200);
  EXPECT_EQ(e->code(), std::nullopt);
  EXPECT_EQ((*latin->value)["n"], "\xc3\xa9t\xc3\xa9");
  EXPECT_EQ((*utf8->value)["n"], "\xc3\xa9t\xc3\xa9");
}

// UTF-8 bodies are parsed from their bytes; what is read stays what the text road read.
TEST(ApiReplyDecodeTest, AsSentOnlyForUtf8JsonAndStrayBytesReadAsBefore) {
  struct Case {
    const char* what;
    QByteArray body;
    QByteArray contentType;
    Json value;
    // Whether the value was parsed straight from the bytes of the body. It is false when the body
    // first had to be converted to text, because of its charset or a stray byte, and also when the
    // body is empty. A leading byte order mark does not prevent it.
    bool asSent;
  };
  const Case cases[] = {
      {"plain UTF-8", "{\"n\":\"\xc3\xa9\"}", "application/json", Json{{"n", "\xc3\xa9"}}, true},
      {"declared utf-8, quoted", "[1]", "application/json; charset=\"UTF-8\"", Json::array({1}), true},
      {"Latin-1 goes through the text", "{\"n\":\"\xe9\"}", "application/json; charset=ISO-8859-1", Json{{"n", "\xc3\xa9"}},
       false},
      {"a stray byte becomes U+FFFD", "{\"n\":\"a\xff\"}", "application/json", Json{{"n", "a\xef\xbf\xbd"}}, false},
      {"a byte order mark", "\xef\xbb\xbf{}", "application/json", Json::object(), true},
      {"empty", "", "application/json", Json(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HttpResponse response;
    response.status = 200;
    response.headers.append({"Content-Type", c.contentType});
    response.body = c.body;
    // Starts as the opposite of what is expected, so a decodeReply that leaves the flag untouched
    // fails.
    bool asSent = !c.asSent;
    EXPECT_EQ(ApiClient::decodeReply(response, &asSent), c.value);
    EXPECT_EQ(asSent, c.asSent);
  }
  // No content type is given here and the flag argument is left out; the body alone makes decoding
  // throw.
  HttpResponse html;
  html.status = 200;
  html.body = "<html></html>";
  EXPECT_THROW(ApiClient::decodeReply(html), ApiException);
}

TEST_F(ApiClientTest, ErrorBodyMembersAreReadInOrderUntilOneIsNotText) {
  struct Case {
    QByteArray body;
    std::optional<QString> code;
    const char* message;
  };
  // The members are read as code, message, requestId, and reading stops at the first that is not
  // text, keeping what came before. A code of 7 therefore loses the message too, while a requestId
  // of 9 comes too late to spoil anything. An empty message is still text and is passed on as it
  // is. A body without an error object gets the general text for 404.
  const Case cases[] = {
      {R"({"error":{"code":"gone","message":"It went","requestId":"r"}})", QStringLiteral("gone"), "It went"},
      {R"({"error":{"code":7,"message":"It went"}})", std::nullopt, "That no longer exists."},
      {R"({"error":{"code":"gone","message":"It went","requestId":9}})", QStringLiteral("gone"), "It went"},
      {R"({"error":{"code":"gone","message":false}})", QStringLiteral("gone"), "That no longer exists."},
      {R"({"error":{"message":""}})", std::nullopt, ""},
      {R"({"error":"gone"})", std::nullopt, "That no longer exists."},
      {R"([1,2])", std::nullopt, "That no longer exists."},
      {"Not Found", std::nullopt, "That no longer exists."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body.toStdString());
    http->on("GET", "/api/v1/x", Reply::text(404, c.body, "application/json"));
    auto out = start(client().getJson(QStringLiteral("/v1/x")));
    clock.flush();
    const auto* e = out->errorAs<ApiException>();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->statusCode(), 404);
    EXPECT_EQ(e->code(), c.code);
    EXPECT_EQ(e->message(), QString::fromUtf8(c.message));
  }
}

TEST_F(ApiClientTest, StatusMessages) {
  // The 5xx codes here share one text, as 500 and 599 show. Codes without a text of their own,
  // such as 400 and 409, put the number in the message.
  const std::pair<int, const char*> cases[] = {
      {401, "Your session has expired. Sign in again."},
      {403, "You don't have access to that."},
      {404, "That no longer exists."},
      {429, "Too many requests. Wait a moment and try again."},
      {400, "Request failed (400)."},
      {409, "Request failed (409)."},
      {500, "Vemba is having trouble right now. Try again shortly."},
      {599, "Vemba is having trouble right now. Try again shortly."},
  };
  // Without a token the 401 row is not refreshed or repeated, so all rows end after a single
  // flush.
  tokens->token.reset();
  for (const auto& [status, message] : cases) {
    http->on("POST", "/api/v1/x", Reply::status(status));
    auto out = start(client().postJson(QStringLiteral("/v1/x")));
    clock.flush();
    ASSERT_TRUE(out->errorAs<ApiException>()) << status;
    EXPECT_EQ(out->errorAs<ApiException>()->message(), QString::fromUtf8(message)) << status;
  }
}

TEST_F(ApiClientTest, RequestHeadersBodiesAndDeadlines) {
  http->on("POST", "/api/v1/x", Reply::json(Json::object()));
  http->on("POST", "/api/v1/media", Reply::json({{"id", "m1"}}));
  http->on("GET", "/api/v1/file", Reply::text(200, "raw\x01"));
  // Headers given by the caller replace the client's defaults, as with X-Vemba-Caps, or are added,
  // as with X-Extra. Authorization is the exception: the client's own token wins over the caller's
  // value.
  auto x =
      start(client().send("POST", QStringLiteral("/v1/x"),
                          ApiSendOptions()
                              .withBody(Json{{"b", 2}, {"a", 1}})
                              .withHeaders({{"X-Vemba-Caps", "mine"}, {"X-Extra", "1"}, {"Authorization", "theirs"}})
                              .withDeadline(7s)));
  // postBytes has its own fixed path, /v1/media; the last argument becomes the query, kind=photo.
  auto media = start(client().postBytes("\x89PNG", "image/png", 60s, {}, {{"kind", "photo"}}));
  auto file = start(client().getBytes(QStringLiteral("/v1/file")));
  clock.flush();
  ASSERT_TRUE(x->value && media->value && file->value);

  // The requests are recorded in the order the calls were started: the JSON post, the upload, the
  // file.
  const HttpRequest& post = http->requests().at(0);
  EXPECT_EQ(post.url.toString(), QStringLiteral("https://api.test/api/v1/x"));
  EXPECT_EQ(headerValue(post.headers, "accept"), "application/json");
  EXPECT_EQ(headerValue(post.headers, "x-vemba-caps"), "mine");
  EXPECT_EQ(headerValue(post.headers, "x-extra"), "1");
  EXPECT_EQ(headerValue(post.headers, "authorization"), "Bearer t1");
  EXPECT_EQ(headerValue(post.headers, "content-type"), "application/json");
  // The members stay in the order they were written, b before a, and are not sorted.
  EXPECT_EQ(post.body, R"({"b":2,"a":1})");
  // One deadline is applied to the head and to the body separately, so each gets the full 7 s.
  EXPECT_EQ(post.headTimeout, 7s);
  EXPECT_EQ(post.bodyTimeout, 7s);

  const HttpRequest& upload = http->requests().at(1);
  EXPECT_EQ(upload.url.toString(), QStringLiteral("https://api.test/api/v1/media?kind=photo"));
  EXPECT_EQ(headerValue(upload.headers, "content-type"), "image/png");
  EXPECT_EQ(headerValue(upload.headers, "x-vemba-caps"), ApiClient::kCapabilities);
  EXPECT_EQ(upload.body, "\x89PNG");
  EXPECT_EQ(upload.headTimeout, 60s);
  EXPECT_EQ(*media->value, (Json{{"id", "m1"}}));

  // A call for raw bytes accepts any type and does not parse the reply: the byte 01 comes through
  // unchanged. It was given no deadline, so it shows the default of 30 s.
  EXPECT_EQ(headerValue(http->requests().at(2).headers, "accept"), "*/*");
  EXPECT_EQ(http->requests().at(2).headTimeout, 30s);
  EXPECT_EQ(*file->value, "raw\x01");
  // Spelled out in full because the other checks compare the header with this same constant and
  // would not notice a change to what is sent.
  EXPECT_EQ(ApiClient::kCapabilities, "screens,toggles,pills,connect,inline_points,full_card,card_style,steps,ui2");
}

TEST_F(ApiClientTest, BytesWinOverABody) {
  http->on("PUT", "/api/v1/x", Reply::status(204));
  // With both a JSON body and raw bytes set, the bytes are sent and their content type goes with
  // them.
  auto out = start(client().send("PUT", QStringLiteral("/v1/x"),
                                 ApiSendOptions().withBody(Json{{"a", 1}}).withBytes("abc", "text/plain")));
  clock.flush();
  EXPECT_TRUE(out->value);
  EXPECT_EQ(http->lastRequest().body, "abc");
  EXPECT_EQ(headerValue(http->lastRequest().headers, "content-type"), "text/plain");
}

TEST_F(ApiClientTest, AddressesMergeTheQueryOverTheirOwn) {
  const ApiClient api = client();
  EXPECT_EQ(api.uri(QStringLiteral("/v1/events")).toString(), QStringLiteral("https://api.test/api/v1/events"));
  EXPECT_EQ(api.uri(QStringLiteral("/v1/events"), {{"since", "12"}}).toString(),
            QStringLiteral("https://api.test/api/v1/events?since=12"));
  // The path already has a query. The passed limit replaces its 5 in place, at stays, and q is
  // appended.
  const QUrl merged = api.uri(QStringLiteral("/v1/c?limit=5&at=start"), {{"limit", "9"}, {"q", "a+b & c"}});
  // The plus has to become %2B, since form decoding reads a bare plus as a space, and a bare &
  // would end the value early.
  EXPECT_EQ(merged.toString(QUrl::FullyEncoded),
            QStringLiteral("https://api.test/api/v1/c?limit=9&at=start&q=a%2Bb%20%26%20c"));
  EXPECT_EQ(QUrlQuery(merged).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), QStringLiteral("a+b & c"));
}

TEST_F(ApiClientTest, TokenAndAuthHeaders) {
  const ApiClient api = client();
  auto headers = start(api.authHeaders());
  // Forcing a refresh returns the new token, t2, where the plain request above carries t1.
  auto forced = start(api.token(true));
  clock.flush();
  EXPECT_EQ(*headers->value, (HttpHeaders{{"Authorization", "Bearer t1"}}));
  EXPECT_EQ(*forced->value, QStringLiteral("t2"));
  tokens->token.reset();
  auto none = start(api.authHeaders());
  tokens->fail = true;
  auto failing = start(api.token());
  clock.flush();
  // Without a token the list of headers is empty, with no bare "Bearer" entry. A token source that
  // throws is treated likewise: token() yields none and does not pass the exception on.
  EXPECT_TRUE(none->value->isEmpty());
  EXPECT_EQ(*failing->value, std::nullopt);
}

TEST_F(ApiClientTest, ACallOutlivesItsClientAndLogsNoToken) {
  DebugLogCapture log;
  // One call goes through both kinds of repeat: the 401 brings a refresh and an immediate second
  // request, the 503 a wait of 600 ms, and the third request succeeds, all within the 1 s below.
  http->on("GET", "/api/v1/me", {Reply::status(401), Reply::status(503), Reply::json({{"id", 1}})});
  std::shared_ptr<testing::Outcome<Json>> out;
  {
    // The client is destroyed at the end of this block while the call still waits for its retry,
    // so the call has to hold by itself everything it needs.
    const ApiClient api = client();
    out = start(api.getJson(QStringLiteral("/v1/me")));
  }
  clock.advance(1s);
  ASSERT_TRUE(out->done);
  EXPECT_EQ(*out->value, (Json{{"id", 1}}));
  // Both the first token and the refreshed one were used by the call, so neither may appear in the
  // log.
  for (const QString& line : log.lines()) {
    EXPECT_FALSE(line.contains(QStringLiteral("t1")));
    EXPECT_FALSE(line.contains(QStringLiteral("t2")));
  }
}

// A call its caller stopped ends at once with Aborted, whatever stage it is in, and is never sent again.
TEST_F(ApiClientTest, AnAbortedCallEndsAtOnceAndIsNeverRetried) {
  // The field sent is the number of requests made before the abort, which must also be the final
  // number.
  struct Case {
    const char* name;
    Reply reply;
    Duration abortAfter;
    int sent;
  };
  // With 503 replies the attempts go out at 0, 600 and 1800 ms. An abort at 300 ms falls into the
  // first wait, with one request sent, and one at 1000 ms into the second wait, with two.
  const Case cases[] = {
      {"in flight", Reply::never(), 100ms, 1},
      {"mid-body", Reply::stream(200, "application/json").chunk("{\"a\"").holdOpen(), 100ms, 1},
      {"waiting for a retry", Reply::status(503), 300ms, 1},
      {"waiting for the second retry", Reply::status(503), 1000ms, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto fake = std::make_shared<FakeHttpClient>();
    fake->on("GET", "/api/v1/slow", c.reply);
    ApiClient api({}, QStringLiteral("https://api.test/api"), tokens, fake);
    AbortController stop;
    auto out = start(api.withAbort(stop.signal()).getJson(QStringLiteral("/v1/slow")));
    clock.advance(c.abortAfter);
    // The call must still be pending here, otherwise the abort would have nothing to stop and the
    // row would prove nothing.
    ASSERT_FALSE(out->done);
    stop.abort();
    clock.flush();
    ASSERT_TRUE(out->done);
    EXPECT_TRUE(out->errorAs<Aborted>());
    // The request is cancelled in the transport too; it is not enough that its result is ignored.
    EXPECT_EQ(fake->inFlight(), 0);
    // Longer than both retry waits together, so a retry left behind by the abort would show up in
    // the count.
    clock.advance(60s);
    EXPECT_EQ(fake->requests().size(), c.sent);
  }
}

TEST_F(ApiClientTest, AnAlreadyAbortedSignalSendsNothing) {
  http->on("POST", "/api/v1/x", Reply::json({{"ok", true}}));
  AbortController stop;
  stop.abort();
  // A signal can come from a copy of the client, which applies it to the calls made through that
  // copy, or from the options of a single call. Either way it is checked before anything is sent.
  auto viaClient = start(client().withAbort(stop.signal()).postJson(QStringLiteral("/v1/x")));
  auto viaOptions = start(client().send("POST", QStringLiteral("/v1/x"), ApiSendOptions().withAbort(stop.signal())));
  clock.flush();
  EXPECT_TRUE(viaClient->errorAs<Aborted>());
  EXPECT_TRUE(viaOptions->errorAs<Aborted>());
  EXPECT_TRUE(http->requests().isEmpty());
  // The client it was copied from still works.
  auto plain = start(client().postJson(QStringLiteral("/v1/x")));
  clock.flush();
  EXPECT_EQ(plain->value, (Json{{"ok", true}}));
}

// The token source keeps its token across calls (a co_return of the member would empty it).
TEST_F(ApiClientTest, EveryCallCarriesTheSameCachedToken) {
  http->on("GET", "/api/v1/me", Reply::json(Json::object()));
  // One call would not be enough: a source emptied by its first answer would still send the right
  // token once and fail only from the second call on.
  for (int i = 0; i < 3; ++i) start(client().getJson(QStringLiteral("/v1/me")));
  clock.flush();
  ASSERT_EQ(http->requests().size(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(bearer(i), "Bearer t1") << i;
  EXPECT_EQ(tokens->token, QStringLiteral("t1"));
}

TEST(SessionRejectionsTest, DeliversToPresentListenersAndDropsAfterClose) {
  FakeClock clock;
  SessionRejections hub;
  hub.report(SessionRejection::waitlisted);  // nobody listens yet: not kept
  std::vector<SessionRejection> heard;
  auto sub = hub.stream().listen([&](const SessionRejection& r) { heard.push_back(r); });
  // Delivery happens when the clock runs, so the flush has to come before close() for the listener
  // to be sure of hearing this report.
  hub.report(SessionRejection::unauthorized);
  clock.flush();
  hub.close();
  // A report after close() is allowed and has no effect, so a call that ends late can still
  // report.
  hub.report(SessionRejection::disabled);
  clock.flush();
  EXPECT_EQ(heard, std::vector{SessionRejection::unauthorized});
  EXPECT_EQ(toString(SessionRejection::disabled), QStringLiteral("SessionRejection.disabled"));
}

}  // namespace
}  // namespace vemba
