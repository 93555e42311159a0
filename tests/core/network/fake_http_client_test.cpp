/*
 * Checks the scripted HTTP client that other tests rely on, so that a failure there can be put
 * down to the code under test. A test registers replies for a method and path, starts a request,
 * and then moves the virtual clock; only then do answers, chunks and time limits take effect. The
 * outcome object that start() returns shows whether the request is still waiting, has a value or
 * has failed. Whole responses and streams go through the same script, and closing, cancelling and
 * clients made while the fake is installed are covered as well.
 */
#include "support/fake_http_client.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

#include "core/network/qt_http_client.h"
#include "support/fake_clock.h"
#include "support/task_outcome.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;
using Reply = FakeHttpClient::Reply;
using testing::start;

// The head limit covers the wait for status and headers, the body limit what comes after; the
// defaults are generous so that a test names only the one it is about.
HttpRequest request(QByteArray method, const QString& pathAndQuery, std::chrono::milliseconds head = 10s,
                    std::chrono::milliseconds body = 10s) {
  HttpRequest r;
  r.method = std::move(method);
  r.url = QUrl("https://api.example.test" + pathAndQuery);
  r.headTimeout = head;
  r.bodyTimeout = body;
  return r;
}

// The clock comes first so that it is there before the client and outlives it.
class FakeHttpClientTest : public ::testing::Test {
protected:
  FakeClock clock;
  FakeHttpClient http;
};

TEST_F(FakeHttpClientTest, RepliesInTurnAndRecordsEveryRequest) {
  // Two replies for three requests: the second one serves the third request too.
  http.on("GET", "/v1/me", {Reply::status(503), Reply::json({{"id", "u1"}}).header("X-Id", "1")});
  HttpRequest first = request("GET", "/v1/me?since=44");
  first.headers = {{"Authorization", "Bearer t"}};

  auto a = start(http.send(first));
  EXPECT_FALSE(a->done);  // never answered synchronously
  clock.flush();
  // Sets the first two requests 600ms apart, which the recorded times must show.
  clock.advance(600ms);
  auto b = start(http.send(request("GET", "/v1/me")));
  auto c = start(http.send(request("GET", "/v1/me")));
  clock.flush();

  ASSERT_TRUE(a->value && b->value && c->value);
  EXPECT_EQ(a->value->status, 503);
  EXPECT_EQ(b->value->status, 200);
  EXPECT_EQ(b->value->body, R"({"id":"u1"})");
  // Header names are matched without regard to case: set as X-Id, read as x-id.
  EXPECT_EQ(b->value->header("x-id"), "1");
  EXPECT_EQ(b->value->header("content-length"), "11");  // whole bodies declare their length
  EXPECT_EQ(c->value->status, 200);                     // the last reply repeats

  // The first request had a query and the others none; the script and this list go by the path
  // alone, while the recorded URL keeps the query.
  ASSERT_EQ(http.requestsTo("GET", "/v1/me").size(), 3);
  EXPECT_EQ(http.requestTimes()[0].msecsTo(http.requestTimes()[1]), 600);
  const HttpRequest seen = http.requests().first();
  EXPECT_EQ(QUrlQuery(seen.url).queryItemValue("since"), "44");
  EXPECT_EQ(seen.header("authorization"), "Bearer t");
}

TEST_F(FakeHttpClientTest, HandlersSeeTheRequestAndUnscriptedPathsGet404) {
  // A function in place of a fixed reply is given the request, so the answer can depend on it.
  http.on("POST", "/v1/echo", [](const HttpRequest& r) { return Reply::text(200, r.body); });
  HttpRequest post = request("POST", "/v1/echo");
  post.body = "hello";
  auto echoed = start(http.send(post));
  auto missing = start(http.send(request("GET", "/v1/nothing")));
  clock.flush();
  ASSERT_TRUE(echoed->value && missing->value);
  EXPECT_EQ(echoed->value->body, "hello");
  EXPECT_EQ(missing->value->status, 404);
  // A request that nobody scripted is recorded as well, so a test can find a call it did not
  // expect.
  EXPECT_EQ(http.lastRequest().url.path(), "/v1/nothing");
}

TEST_F(FakeHttpClientTest, DelaysRunOnVirtualTimeAndDeadlinesApply) {
  // One reply with its two limits; endsAt is the exact virtual time at which the request must
  // finish, with an answer or with a timeout.
  struct Case {
    const char* name;
    Reply reply;
    std::chrono::milliseconds head, body;
    std::chrono::milliseconds endsAt;
    bool timesOut;
  };
  // The limits are counted separately: a body that takes 3s passes although the head limit is 1s.
  // The body limit covers the whole body, not each chunk: two chunks of 1s each need 2s and fail
  // at 1500ms.
  const QList<Case> cases = {
      {"head in time", Reply::json({}).delay(900ms), 1s, 10s, 900ms, false},
      {"head too late", Reply::json({}).delay(5s), 1s, 10s, 1s, true},
      {"no head ever", Reply::never(), 2s, 10s, 2s, true},
      {"body in time", Reply::text(200, "x").bodyDelay(3s), 1s, 5s, 3s, false},
      {"body too late", Reply::text(200, "x").bodyDelay(3s), 10s, 2s, 2s, true},
      {"chunks add up", Reply::stream().chunk("a", 1s).chunk("b", 1s), 10s, 1500ms, 1500ms, true},
  };
  for (const auto& c : cases) {
    http.on("GET", "/slow", c.reply);
    auto out = start(http.send(request("GET", "/slow", c.head, c.body)));
    // Looking one millisecond before and again at endsAt catches an end that comes too early as
    // well as one too late.
    clock.advance(c.endsAt - 1ms);
    EXPECT_FALSE(out->done) << c.name;
    clock.advance(1ms);
    ASSERT_TRUE(out->done) << c.name;
    EXPECT_EQ(out->errorAs<TransportError>() != nullptr, c.timesOut) << c.name;
    if (c.timesOut) {
      EXPECT_EQ(out->errorAs<TransportError>()->kind(), TransportErrorKind::timeout) << c.name;
    }
    // Lets what is left of this reply, such as a head due at 5s, run out before the next case
    // starts.
    clock.advance(10s);
  }
}

TEST_F(FakeHttpClientTest, FailuresOfEachKindSayWhatHappened) {
  struct Case {
    TransportErrorKind kind;
    const char* phrase;
  };
  // The phrases are in lower case because the message is lowered before the search.
  const QList<Case> cases = {
      {TransportErrorKind::timeout, "timed out"},
      {TransportErrorKind::connectionRefused, "connection refused"},
      {TransportErrorKind::hostLookupFailed, "failed host lookup"},
      {TransportErrorKind::networkUnreachable, "network is unreachable"},
      {TransportErrorKind::tls, "tls"},
      {TransportErrorKind::other, "connection"},
  };
  for (const auto& c : cases) {
    http.on("POST", "/v1/x", Reply::fail(c.kind).delay(100ms));
    auto out = start(http.send(request("POST", "/v1/x")));
    clock.advance(100ms);
    ASSERT_TRUE(out->errorAs<TransportError>());
    EXPECT_EQ(out->errorAs<TransportError>()->kind(), c.kind);
    EXPECT_TRUE(out->errorAs<TransportError>()->message().toLower().contains(c.phrase))
        << out->errorAs<TransportError>()->message().toStdString();
  }
  // A message of one's own replaces the standard text of the kind.
  http.on("POST", "/v1/x", Reply::fail(TransportErrorKind::other, "Broken pipe"));
  auto custom = start(http.send(request("POST", "/v1/x")));
  clock.flush();
  ASSERT_TRUE(custom->errorAs<TransportError>());
  EXPECT_EQ(custom->errorAs<TransportError>()->message(), "Broken pipe");
}

TEST_F(FakeHttpClientTest, StreamsDeliverChunksOverTimeAndHeldStreamsTakePushes) {
  // The second chunk comes 2s after the first and the third 1ms later; after that the stream stays
  // open for pushes.
  http.on("GET", "/v1/events",
          Reply::stream()
              .header("Content-Type", "text/event-stream")
              .event("ready")
              .chunk("da", 2s)
              .chunk("ta", 1ms)
              .holdOpen());
  auto opened = start(http.open(request("GET", "/v1/events", 1s)));
  clock.flush();
  ASSERT_TRUE(opened->value);
  HttpStream& stream = **opened->value;
  EXPECT_EQ(stream.status(), 200);
  EXPECT_EQ(headerValue(stream.headers(), "content-type"), "text/event-stream");

  // A read gives an optional inside the outcome: the outer one says that the read has finished,
  // the inner one is empty at the end of the stream. That is why the checks test both.
  auto first = start(stream.next());
  clock.flush();
  ASSERT_TRUE(first->value && *first->value);
  EXPECT_EQ(**first->value, "data: ready\n\n");

  auto second = start(stream.next());
  clock.advance(1999ms);
  EXPECT_FALSE(second->done);  // no silence limit of its own: waits as long as the server is quiet
  clock.advance(1ms);
  ASSERT_TRUE(second->value && *second->value);
  EXPECT_EQ(**second->value, "da");
  // "ta" arrives now with no read waiting, so it has to be kept for the next one.
  clock.advance(1ms);
  EXPECT_EQ(http.openStreams(), 1);

  auto third = start(stream.next());
  clock.flush();
  EXPECT_EQ(**third->value, "ta");  // chunk boundaries are kept
  auto pushed = start(stream.next());
  // Even an hour without bytes does not end a held stream; limits on silence are up to the caller.
  clock.advance(1h);
  EXPECT_FALSE(pushed->done);
  http.pushEvent("{}");
  clock.flush();
  ASSERT_TRUE(pushed->value && *pushed->value);
  EXPECT_EQ(**pushed->value, "data: {}\n\n");

  // The read is already waiting when the stream ends, and it finishes with an empty value, not
  // with an error.
  auto end = start(stream.next());
  http.endStream();
  clock.flush();
  ASSERT_TRUE(end->value);
  EXPECT_FALSE(*end->value);
  EXPECT_EQ(http.openStreams(), 0);
}

TEST_F(FakeHttpClientTest, ABrokenBodyDeliversWhatCameThenFails) {
  http.on("GET", "/s", Reply::stream().chunk("one").chunk("two", 1s).failBody(TransportErrorKind::other, 1s));
  auto opened = start(http.open(request("GET", "/s")));
  // "one" comes at 0s, "two" at 1s and the failure at 2s. The reads must still find them in that
  // order: an error may not overtake chunks that arrived before it.
  clock.advance(5s);  // everything has happened before anything is read
  ASSERT_TRUE(opened->value);
  auto& stream = **opened->value;
  auto a = start(stream.next());
  clock.flush();
  auto b = start(stream.next());
  clock.flush();
  auto c = start(stream.next());
  clock.flush();
  EXPECT_EQ(**a->value, "one");
  EXPECT_EQ(**b->value, "two");
  ASSERT_TRUE(c->errorAs<TransportError>());
  EXPECT_EQ(c->errorAs<TransportError>()->kind(), TransportErrorKind::other);

  http.on("GET", "/held", Reply::stream().chunk("x").holdOpen());
  auto held = start(http.open(request("GET", "/held")));
  clock.flush();
  auto x = start((*held->value)->next());
  clock.flush();
  EXPECT_EQ(**x->value, "x");
  // Here the failure comes while a read is waiting, so that very read must end with the error.
  auto pending = start((*held->value)->next());
  http.failStream(TransportErrorKind::networkUnreachable);
  clock.flush();
  ASSERT_TRUE(pending->errorAs<TransportError>());
  EXPECT_EQ(pending->errorAs<TransportError>()->kind(), TransportErrorKind::networkUnreachable);
}

TEST_F(FakeHttpClientTest, APauseLimitBetweenChunksCancelsTheStream) {
  // "a" comes after 1.5s, "b" would come 3s after it.
  http.on("GET", "/file", Reply::stream(200, "image/png").chunk("a", 1500ms).chunk("b", 3s));
  auto opened = start(http.open(request("GET", "/file")));
  clock.flush();
  auto& stream = **opened->value;
  auto first = start(stream.nextWithin(2s));
  clock.advance(1500ms);
  ASSERT_TRUE(first->value && *first->value);
  // The limit starts afresh with each read: the second one ends 2s after it began, 3.5s into the
  // stream, and not 2s after the first read.
  auto second = start(stream.nextWithin(2s));
  clock.advance(1999ms);
  EXPECT_FALSE(second->done);
  clock.advance(1ms);
  ASSERT_TRUE(second->errorAs<TransportError>());
  EXPECT_EQ(second->errorAs<TransportError>()->kind(), TransportErrorKind::timeout);
  // Running into the limit also closes the stream, so there is nothing left for the caller to
  // cancel.
  EXPECT_EQ(http.openStreams(), 0);
}

TEST_F(FakeHttpClientTest, AWholeResponseJoinsAStreamedBody) {
  // The second chunk is due at 1s, and send() finishes only once the body is complete.
  http.on("GET", "/s", Reply::stream(200, "text/plain").chunk("ab").chunk("cd", 1s));
  auto out = start(http.send(request("GET", "/s")));
  clock.advance(1s);
  ASSERT_TRUE(out->value);
  EXPECT_EQ(out->value->body, "abcd");
}

TEST_F(FakeHttpClientTest, CloseAndCancelEndWhatIsUnderWayAtOnce) {
  http.on("GET", "/v1/events", Reply::stream().chunk("unread").holdOpen());
  http.on("GET", "/v1/slow", Reply::json({}).delay(10s));
  http.on("GET", "/v1/ok", Reply::json({{"ok", true}}));

  auto opened = start(http.open(request("GET", "/v1/events")));
  clock.flush();
  ASSERT_TRUE(opened->value);
  auto read = start((*opened->value)->next());  // takes "unread"
  clock.flush();
  auto pendingRead = start((*opened->value)->next());
  auto pendingSend = start(http.send(request("GET", "/v1/slow")));
  clock.flush();
  // The open stream and the unanswered request both count as under way.
  EXPECT_EQ(http.inFlight(), 2);

  http.close();
  clock.flush();  // no time passes
  // The waiting read and the waiting request end alike, with the same kind and message.
  for (const auto* error : {pendingRead->errorAs<TransportError>(), pendingSend->errorAs<TransportError>()}) {
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), TransportErrorKind::other);
    EXPECT_EQ(error->message(), "Connection closed");
  }
  EXPECT_EQ(http.inFlight(), 0);
  EXPECT_EQ(http.closeCount(), 1);

  // Closing ends what was under way but does not retire the client: new requests are answered as
  // before.
  auto later = start(http.send(request("GET", "/v1/ok")));
  clock.flush();
  ASSERT_TRUE(later->value);

  auto reopened = start(http.open(request("GET", "/v1/events")));
  clock.flush();
  auto& stream = **reopened->value;
  auto cancelled = start(stream.next());
  clock.flush();  // "unread" waits in the stream
  // The first read has taken the only chunk, so this one is still waiting when the stream is
  // cancelled.
  cancelled = start(stream.next());
  stream.cancel();
  clock.flush();
  ASSERT_TRUE(cancelled->errorAs<TransportError>());
  EXPECT_EQ(cancelled->errorAs<TransportError>()->message(), "Stream cancelled");
}

TEST_F(FakeHttpClientTest, MadeClientsShareTheScriptButCloseOnlyTheirOwn) {
  http.on("GET", "/v1/events", Reply::stream().holdOpen());
  std::unique_ptr<HttpClient> attempt;
  {
    // The handle works by scope: create() gives clients of the fake until the closing brace, and
    // real ones after it.
    auto installed = http.install();
    attempt = HttpClient::create();
  }
  EXPECT_EQ(http.clientsMade(), 1);
  EXPECT_NE(dynamic_cast<QtHttpClient*>(HttpClient::create().get()), nullptr);  // uninstalled again

  auto mine = start(http.open(request("GET", "/v1/events")));
  auto theirs = start(attempt->open(request("GET", "/v1/events")));
  clock.flush();
  ASSERT_TRUE(mine->value && theirs->value);
  auto myRead = start((*mine->value)->next());
  auto theirRead = start((*theirs->value)->next());

  // Ends only the stream that this client opened; the one opened on the fake itself goes on
  // waiting.
  attempt->close();
  clock.flush();
  EXPECT_TRUE(theirRead->errorAs<TransportError>());
  EXPECT_FALSE(myRead->done);
  // The closing of a made client is counted on the fake, and so are its requests, which makes two
  // below.
  EXPECT_EQ(http.closeCount(), 1);
  EXPECT_EQ(http.requests().size(), 2);

  attempt.reset();  // a made client may go before or after the fake
  EXPECT_EQ(http.openStreams(), 1);
}

}  // namespace
}  // namespace vemba
