#include "core/network/qt_http_client.h"

#include <QElapsedTimer>
#include <QTcpServer>

#include <gtest/gtest.h>

#include "core/network/http_test_support.h"
#include "support/fake_backend.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;
using testing::runReal;
using testing::runRealUntil;
using testing::start;

HttpRequest get(const QUrl& url, std::chrono::milliseconds head = 5s, std::chrono::milliseconds body = 5s) {
  HttpRequest r;
  r.url = url;
  r.headTimeout = head;
  r.bodyTimeout = body;
  return r;
}

class QtHttpClientTest : public ::testing::Test {
protected:
  FakeBackend backend;
  QtHttpClient client;

  std::unique_ptr<HttpStream> openStream(const QString& path) {
    auto opened = runReal(client.open(get(backend.url(path))));
    EXPECT_TRUE(opened->value) << (opened->errorAs<TransportError>()
                                       ? opened->errorAs<TransportError>()->message().toStdString()
                                       : "no outcome");
    return opened->value ? std::move(*opened->value) : nullptr;
  }
};

TEST_F(QtHttpClientTest, SendsTheRequestAndReturnsTheWholeResponse) {
  backend.on("POST", "/v1/things", [](const BackendRequest& r) {
    return BackendReply::json({{"got", r.json()}}, 201).header("X-Reply", "yes");
  });
  HttpRequest request = get(backend.url("/v1/things?a=1&b=two%20words"));
  request.method = "POST";
  request.headers = {{"Content-Type", "application/json"}, {"X-Twice", "first"}, {"X-Twice", "second"}};
  request.body = R"({"n":1})";

  auto out = runReal(client.send(request));

  ASSERT_TRUE(out->value);
  EXPECT_EQ(out->value->status, 201);
  EXPECT_EQ(out->value->header("x-reply"), "yes");
  EXPECT_EQ(Json::parse(out->value->body.toStdString()), Json::parse(R"({"got":{"n":1}})"));
  ASSERT_EQ(backend.requests().size(), 1);
  const BackendRequest& seen = backend.requests().first();
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.path, "/v1/things");
  EXPECT_EQ(seen.query.queryItemValue("b"), "two words");
  EXPECT_EQ(seen.header("X-Twice"), "second");  // later headers win
  EXPECT_EQ(seen.body, R"({"n":1})");
}

TEST_F(QtHttpClientTest, HttpErrorStatusesAreResponsesNotTransportErrors) {
  for (int status : {204, 400, 401, 403, 404, 429, 500, 503}) {
    backend.on("GET", "/s", BackendReply::text(status, status == 204 ? "" : "problem"));
    auto out = runReal(client.send(get(backend.url("/s"))));
    ASSERT_TRUE(out->value) << status << " "
                            << (out->errorAs<TransportError>() ? out->errorAs<TransportError>()->message().toStdString()
                                                               : "");
    EXPECT_EQ(out->value->status, status);
    EXPECT_EQ(out->value->body, status == 204 ? "" : "problem") << status;
  }
}

// Each deadline covers only its own phase: a slow head does not eat into the body deadline and a slow
// body is not cut by the head deadline. The margins are wide (tens of ms against seconds).
TEST_F(QtHttpClientTest, HeadAndBodyDeadlinesFireSeparately) {
  struct Case {
    const char* name;
    BackendReply reply;
    std::chrono::milliseconds head, body;
    bool timesOut;
    QString phase;
  };
  const QList<Case> cases = {
      {"slow head", BackendReply::text(200, "ok").headDelay(2s), 50ms, 10s, true, "waiting for the response"},
      {"slow body", BackendReply::text(200, "first").write("second", 2s), 10s, 50ms, true, "reading the response body"},
      {"slow body within its own deadline",
       BackendReply::text(200, "first").write("second", 200ms),
       100ms,
       10s,
       false,
       {}},
      {"slow head within its own deadline",
       BackendReply::text(200, "firstsecond").headDelay(200ms),
       10s,
       100ms,
       false,
       {}},
  };
  for (const auto& c : cases) {
    backend.on("GET", "/slow", c.reply);
    QElapsedTimer elapsed;
    elapsed.start();
    auto out = runReal(client.send(get(backend.url("/slow"), c.head, c.body)));
    ASSERT_TRUE(out->done) << c.name;
    if (c.timesOut) {
      ASSERT_TRUE(out->errorAs<TransportError>()) << c.name;
      EXPECT_EQ(out->errorAs<TransportError>()->kind(), TransportErrorKind::timeout) << c.name;
      EXPECT_TRUE(out->errorAs<TransportError>()->message().contains(c.phase))
          << c.name << ": " << out->errorAs<TransportError>()->message().toStdString();
      EXPECT_LT(elapsed.elapsed(), 1500) << c.name;
    } else {
      ASSERT_TRUE(out->value) << c.name << ": " << out->errorAs<TransportError>()->message().toStdString();
      EXPECT_EQ(out->value->body, "firstsecond") << c.name;
    }
  }
}

TEST_F(QtHttpClientTest, AStreamHasNoBodyDeadlineButCanLimitPauses) {
  backend.on("GET", "/events", BackendReply::eventStream().event("one").event("two", 300ms));
  auto opened = runReal(client.open(get(backend.url("/events"), 5s, 50ms)));
  ASSERT_TRUE(opened->value);
  QByteArray body;
  for (;;) {
    auto chunk = runReal((*opened->value)->next());
    ASSERT_TRUE(chunk->value) << chunk->errorAs<TransportError>()->message().toStdString();
    if (!*chunk->value) break;
    body += **chunk->value;
  }
  EXPECT_EQ(body, "data: one\n\ndata: two\n\n");

  backend.on("GET", "/quiet", BackendReply::eventStream().holdOpen());
  auto quiet = runReal(client.open(get(backend.url("/quiet"))));
  ASSERT_TRUE(quiet->value);
  auto paused = runReal((*quiet->value)->nextWithin(50ms));
  ASSERT_TRUE(paused->errorAs<TransportError>());
  EXPECT_EQ(paused->errorAs<TransportError>()->kind(), TransportErrorKind::timeout);
}

// The server sends each chunk only once the client has read the one before, so nothing can be merged
// on the way and the test needs no timing margin.
TEST_F(QtHttpClientTest, ChunkBoundariesArriveAsSent) {
  backend.on("GET", "/stream", BackendReply::chunked(200, "text/plain").write("a").holdOpen());
  auto stream = openStream("/stream");
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->status(), 200);
  EXPECT_EQ(headerValue(stream->headers(), "content-type"), "text/plain");

  const QList<QByteArray> sent = {"a", "bb", "caf\xc3", "\xa9 ccc", QByteArray(3000, 'x')};
  for (qsizetype i = 0; i < sent.size(); ++i) {
    if (i > 0) backend.push(sent[i]);
    QByteArray got;
    // A long chunk may be split by the socket, never merged with the next one.
    while (got.size() < sent[i].size()) {
      auto chunk = runReal(stream->next());
      ASSERT_TRUE(chunk->value && *chunk->value) << i;
      got += **chunk->value;
      if (i < 4) {
        EXPECT_EQ(**chunk->value, sent[i]);
      }
    }
    EXPECT_EQ(got, sent[i]);
  }
  backend.endStreams();
  auto end = runReal(stream->next());
  ASSERT_TRUE(end->value);
  EXPECT_FALSE(*end->value);
}

TEST_F(QtHttpClientTest, CloseAbortsEverythingAtOnceAndTheClientStaysUsable) {
  backend.on("GET", "/stream", BackendReply::eventStream().event("hello").holdOpen());
  backend.on("GET", "/slow", BackendReply::text(200, "late").headDelay(5s));
  backend.on("GET", "/ok", BackendReply::text(200, "fine"));
  auto stream = openStream("/stream");
  ASSERT_TRUE(stream);
  auto first = runReal(stream->next());
  ASSERT_TRUE(first->value && *first->value);

  auto pendingRead = start(stream->next());
  auto pendingSend = start(client.send(get(backend.url("/slow"))));
  ASSERT_TRUE(runRealUntil([&] { return backend.requestsTo("GET", "/slow").size() == 1; }));
  EXPECT_FALSE(pendingRead->done);
  EXPECT_FALSE(pendingSend->done);

  client.close();
  Scheduler::drain();  // no event loop turn, no server action: the waiters are told at once

  for (const auto* error : {pendingRead->errorAs<TransportError>(), pendingSend->errorAs<TransportError>()}) {
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), TransportErrorKind::other);
    EXPECT_EQ(error->message(), "Connection closed");
  }
  EXPECT_TRUE(runRealUntil([&] { return backend.openConnections() == 0; }));

  auto later = runReal(client.send(get(backend.url("/ok"))));
  ASSERT_TRUE(later->value);
  EXPECT_EQ(later->value->body, "fine");
}

TEST_F(QtHttpClientTest, CancelEndsOnlyThatStream) {
  backend.on("GET", "/stream", BackendReply::eventStream().holdOpen());
  auto stream = openStream("/stream");
  ASSERT_TRUE(stream);
  auto pending = start(stream->next());
  stream->cancel();
  Scheduler::drain();
  ASSERT_TRUE(pending->errorAs<TransportError>());
  EXPECT_EQ(pending->errorAs<TransportError>()->message(), "Stream cancelled");
  auto again = runReal(stream->next());
  EXPECT_TRUE(again->errorAs<TransportError>());
}

TEST_F(QtHttpClientTest, WaitersOutliveTheStreamAndTheClient) {
  backend.on("GET", "/stream", BackendReply::eventStream().holdOpen());
  auto other = std::make_unique<QtHttpClient>();
  auto opened = runReal(other->open(get(backend.url("/stream"))));
  ASSERT_TRUE(opened->value);
  auto stream = std::move(*opened->value);
  auto pending = start(stream->next());

  other.reset();
  Scheduler::drain();
  ASSERT_TRUE(pending->errorAs<TransportError>());
  EXPECT_EQ(pending->errorAs<TransportError>()->message(), "Connection closed");
  EXPECT_EQ(stream->status(), 200);  // what was read stays readable
  stream.reset();

  auto opened2 = runReal(client.open(get(backend.url("/stream"))));
  ASSERT_TRUE(opened2->value);
  auto pending2 = start((*opened2->value)->next());
  opened2->value->reset();  // the stream goes while a read waits
  Scheduler::drain();
  ASSERT_TRUE(pending2->errorAs<TransportError>());
  EXPECT_EQ(pending2->errorAs<TransportError>()->message(), "Stream cancelled");
}

TEST_F(QtHttpClientTest, ARefusedPortIsConnectionRefused) {
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
  const quint16 port = probe.serverPort();
  probe.close();

  auto out = runReal(client.send(get(QUrl(QStringLiteral("http://127.0.0.1:%1/v1/me").arg(port)))));
  ASSERT_TRUE(out->errorAs<TransportError>());
  EXPECT_EQ(out->errorAs<TransportError>()->kind(), TransportErrorKind::connectionRefused);
  EXPECT_TRUE(out->errorAs<TransportError>()->message().toLower().contains("connection refused"));
}

TEST_F(QtHttpClientTest, AnUnknownHostIsHostLookupFailed) {
  auto out = runReal(client.send(get(QUrl("http://no-such-host.invalid/v1/me"))));
  ASSERT_TRUE(out->errorAs<TransportError>());
  EXPECT_EQ(out->errorAs<TransportError>()->kind(), TransportErrorKind::hostLookupFailed);
  EXPECT_TRUE(out->errorAs<TransportError>()->message().toLower().contains("failed host lookup"));
}

TEST_F(QtHttpClientTest, AFailedTlsHandshakeIsTls) {
  QUrl url = backend.url("/v1/me");
  url.setScheme("https");  // the backend speaks plain HTTP
  auto out = runReal(client.send(get(url)));
  ASSERT_TRUE(out->errorAs<TransportError>());
  EXPECT_EQ(out->errorAs<TransportError>()->kind(), TransportErrorKind::tls)
      << out->errorAs<TransportError>()->message().toStdString();
}

TEST_F(QtHttpClientTest, BrokenRepliesAreTransportErrors) {
  struct Case {
    const char* name;
    BackendReply reply;
  };
  const QList<Case> cases = {
      {"dropped mid-body", BackendReply::text(200, "part").header("Content-Length", "100").dropConnection()},
      {"dropped after a pause", BackendReply::text(200, "part").header("Content-Length", "100").dropConnection(30ms)},
      {"length beyond the body", BackendReply::raw("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc")},
      {"not HTTP", BackendReply::raw("hello there\r\n\r\n")},
  };
  for (const auto& c : cases) {
    backend.on("GET", "/broken", c.reply);
    auto out = runReal(client.send(get(backend.url("/broken"))));
    ASSERT_TRUE(out->errorAs<TransportError>()) << c.name;
    EXPECT_EQ(out->errorAs<TransportError>()->kind(), TransportErrorKind::other) << c.name;
  }
}

// Sends `method` 10 times to a server that answers with `reply`: how many failed, and how many the
// server saw.
std::pair<int, qsizetype> sendTenTimes(QtHttpClient& client, FakeBackend& backend, const QByteArray& method,
                                       const QString& path, const BackendReply& reply) {
  backend.on(method, path, reply);
  int failed = 0;
  for (int i = 0; i < 10; ++i) {
    HttpRequest request = get(backend.url(path));
    request.method = method;
    if (method == "POST") request.body = "{}";
    failed += runReal(client.send(request))->errorAs<TransportError>() != nullptr;
  }
  return {failed, backend.requestsTo(method, path).size()};
}

// Opens `method` 10 times on a server that sends the head and the first bytes of a 100-byte body and,
// once the client has read them, drops the connection: how many failed, and how many the server saw.
// The drop waits for the client, so the case is the same on a loaded machine as on an idle one.
std::pair<int, qsizetype> dropTenTimesMidBody(QtHttpClient& client, FakeBackend& backend, const QByteArray& method,
                                              const QString& path) {
  backend.on(method, path, BackendReply::text(200, "part").header("Content-Length", "100").holdOpen());
  int failed = 0;
  for (int i = 0; i < 10; ++i) {
    HttpRequest request = get(backend.url(path));
    request.method = method;
    if (method == "POST" || method == "PUT") request.body = "{}";
    auto opened = runReal(client.open(request));
    if (!opened->value) {
      ++failed;
      continue;
    }
    const std::unique_ptr<HttpStream> stream = std::move(*opened->value);
    QByteArray got;
    while (got.size() < 4) {
      auto chunk = runReal(stream->next());
      if (!chunk->value || !*chunk->value) break;
      got += **chunk->value;
    }
    EXPECT_EQ(got, "part");
    backend.dropStreams();
    for (;;) {
      auto chunk = runReal(stream->next());
      if (chunk->errorAs<TransportError>()) {
        ++failed;
        break;
      }
      if (!chunk->value || !*chunk->value) break;
    }
  }
  return {failed, backend.requestsTo(method, path).size()};
}

// Every attempt the server sees of a request with a body is one the caller made: a connection that drops
// mid-reply is a failure of that one send, never a send Qt repeats by itself.
TEST_F(QtHttpClientTest, ADroppedConnectionIsNeverSentAgainBehindTheCallersBack) {
  int n = 0;
  for (const QByteArray method : {"POST", "PUT"})
    EXPECT_EQ(dropTenTimesMidBody(client, backend, method, QStringLiteral("/drop%1").arg(++n)),
              std::make_pair(10, qsizetype(10)))
        << method.constData();
}

// Qt 6.4's HTTP/1 channel sends a request again when its connection closes before the head, inside a
// chunked body, or, for a request without a body (GET, DELETE), once the head has been read
// (QHttpNetworkConnectionChannel::handleUnexpectedEOF, no switch to turn it off): measured 16 server hits
// for 10 GETs cut mid-chunk (6 of them reported as complete), 11 for 10 closed before the head, 16–20 for
// 10 GETs or DELETEs dropped after their head and first bytes, and a POST closed before the head is sent
// again at times too. Enable once the transport no longer repeats requests.
TEST_F(QtHttpClientTest, DISABLED_AConnectionClosedBeforeTheHeadOrMidChunkIsNotSentAgain) {
  EXPECT_EQ(sendTenTimes(client, backend, "GET", QStringLiteral("/chunk"),
                         BackendReply::chunked().write("abc").dropConnection(std::chrono::milliseconds(5))),
            std::make_pair(10, qsizetype(10)));
  for (const QByteArray method : {"GET", "POST"})
    EXPECT_EQ(sendTenTimes(client, backend, method, QStringLiteral("/head"), BackendReply::raw(QByteArray())),
              std::make_pair(10, qsizetype(10)))
        << method.constData();
  int n = 0;
  for (const QByteArray method : {"GET", "DELETE"})
    EXPECT_EQ(dropTenTimesMidBody(client, backend, method, QStringLiteral("/bodyless%1").arg(++n)),
              std::make_pair(10, qsizetype(10)))
        << method.constData();
}

// Qt 6.4 sometimes reports a chunked body cut off by the server as complete, sometimes as an error; either
// way what came is delivered, in order, and the stream ends instead of hanging. Each event is sent once
// the one before has been read, so none can be merged with the next on the way.
TEST_F(QtHttpClientTest, AStreamDroppedMidBodyDeliversWhatCameThenEnds) {
  backend.on("GET", "/stream", BackendReply::eventStream().event("one").holdOpen());
  auto stream = openStream("/stream");
  ASSERT_TRUE(stream);
  for (const QByteArray expected : {"data: one\n\n", "data: two\n\n"}) {
    if (expected != "data: one\n\n") backend.pushEvent("two");
    QByteArray got;
    while (got.size() < expected.size()) {
      auto chunk = runReal(stream->next());
      ASSERT_TRUE(chunk->value && *chunk->value);
      got += **chunk->value;
    }
    EXPECT_EQ(got, expected);
  }
  backend.dropStreams();
  auto last = runReal(stream->next());
  ASSERT_TRUE(last->done);
  if (last->errorAs<TransportError>()) {
    EXPECT_EQ(last->errorAs<TransportError>()->kind(), TransportErrorKind::other);
  } else {
    EXPECT_FALSE(*last->value);
  }
}

TEST_F(QtHttpClientTest, AFixedLengthStreamCutShortFails) {
  backend.on("GET", "/file", BackendReply::text(200, "0123").header("Content-Length", "8").dropConnection(30ms));
  auto stream = openStream("/file");
  ASSERT_TRUE(stream);
  QByteArray got;
  std::optional<TransportError> error;
  for (int i = 0; i < 10 && !error; ++i) {
    auto chunk = runReal(stream->next());
    ASSERT_TRUE(chunk->done);
    if (const auto* e = chunk->errorAs<TransportError>())
      error = *e;
    else if (*chunk->value)
      got += **chunk->value;
    else
      break;
  }
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind(), TransportErrorKind::other);
  EXPECT_EQ(got, "0123");  // what came before the failure is delivered first
}

TEST_F(QtHttpClientTest, FollowsRedirects) {
  backend.on("GET", "/old", BackendReply::status(302).header("Location", "/new"));
  backend.on("GET", "/new", BackendReply::json({{"at", "new"}}));
  auto out = runReal(client.send(get(backend.url("/old"))));
  ASSERT_TRUE(out->value);
  EXPECT_EQ(out->value->status, 200);
  EXPECT_EQ(out->value->body, R"({"at":"new"})");
  EXPECT_EQ(backend.requestsTo("GET", "/new").size(), 1);
}

TEST(HttpClientFactory, CreatesARealClientUnlessAFactoryIsInstalled) {
  EXPECT_NE(dynamic_cast<QtHttpClient*>(HttpClient::create().get()), nullptr);
}

TEST(HeaderValue, IsCaseInsensitiveAndTheLastOneWins) {
  const HttpHeaders headers = {{"Content-Type", "a"}, {"X-Other", "b"}, {"content-type", "c"}};
  EXPECT_EQ(headerValue(headers, "CONTENT-TYPE"), "c");
  EXPECT_EQ(headerValue(headers, "x-other"), "b");
  EXPECT_TRUE(headerValue(headers, "missing").isEmpty());
}

}  // namespace
}  // namespace vemba
