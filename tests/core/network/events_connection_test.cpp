/*
 * Pins down how the event connection connects, resumes, backs off, refreshes its token and gives
 * up, and how single frames are decoded into events. The connection tests script the HTTP replies
 * first, then start the connection and move a virtual clock, so that pauses can be checked to the
 * millisecond; the callbacks store what arrives in the fixture. An unscripted change of time never
 * happens there, except where a long frame is decoded on a worker and real time has to pass. The
 * record tests need no connection: they decode text directly and compare the result with what the
 * plain JSON readers make of the same text.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUrlQuery>

#include "core/network/api_client.h"
#include "core/network/events_connection.h"
#include "core/network/frame_decoding.h"
#include "core/utils/debug_log.h"
#include "core/utils/format_error.h"
#include "core/utils/json_helpers.h"
#include "support/fake_clock.h"
#include "support/fake_http_client.h"
#include "support/run_task.h"
#include "support/scripted_tokens.h"

using namespace std::chrono_literals;

namespace vemba {
namespace {

using Reply = FakeHttpClient::Reply;

// Builds a token of three dot-separated parts in which only the payload is made to order. It is
// base64url without padding, the form tokenExpiry() takes; the last part is plain text, so nothing
// here may depend on a valid signature.
QString jwt(const Json& payload) {
  const std::string body = payload.dump();
  return QStringLiteral("eyJhbGciOiJSUzI1NiJ9.") +
         QString::fromLatin1(QByteArray(body.data(), qsizetype(body.size()))
                                 .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)) +
         QStringLiteral(".sig");
}

// The greeting frame carries no seq of its own. Its head can still become the resume point, as the
// test with ready(5) and no events shows.
QByteArray ready(int head, bool resync = false) {
  return QByteArray::fromStdString(Json{{"type", "ready"}, {"data", {{"head", head}, {"resync", resync}}}}.dump());
}
QByteArray event(int seq, const char* type = "message.delta") {
  return QByteArray::fromStdString(
      Json{{"seq", seq}, {"type", type}, {"conversationId", "c1"}, {"data", Json::object()}}.dump());
}

// A frame long enough to be decoded on a worker (with a repeated key and a short text beside its piece).
QByteArray longFrame(int seq, const std::string& piece) {
  // Joined as text because a Json object could not hold "delta" twice. The piece goes in
  // unescaped, so a caller must pass valid JSON string content: a quote has to arrive as \"
  // already.
  return QByteArray::fromStdString(R"({"seq":)" + std::to_string(seq) +
                                   R"(,"type":"message.delta","conversationId":"c1","data":{"id":"r1","delta":")" +
                                   piece + R"(","n":2,"delta":"second","short":"caf\u00e9"}})");
}

class EventsConnectionTest : public ::testing::Test {
protected:
  // The jitter source reads the fixture's field at each call, so a test may set `jitter` before or
  // after making the connection. The callbacks capture the fixture, so the connection must not
  // outlive it; the tests keep it in a local variable.
  std::unique_ptr<EventsConnection> make(EventsConnection::Limits limits = {}) {
    EventsConnection::Callbacks callbacks;
    callbacks.onEvent = [this](const AppEvent& e) { events.push_back(e); };
    callbacks.onReady = [this](bool resumed, bool resync) { readies.emplace_back(resumed, resync); };
    callbacks.onStatus = [this](EventsStatus s) { statuses.push_back(s); };
    return std::make_unique<EventsConnection>(api, callbacks, limits, [this] { return jitter; });
  }
  QList<HttpRequest> streams() const { return http.requestsTo("GET", "/v1/events"); }
  // Tells a request without `since` (nullopt) from one that sends it with some value.
  std::optional<QString> since(int i) const {
    const QUrlQuery q(streams().at(i).url);
    return q.hasQueryItem("since") ? std::optional(q.queryItemValue("since")) : std::nullopt;
  }
  // Virtual milliseconds between the starts of two stream requests.
  qint64 gap(int i) const {
    // Requests and their times are parallel lists, so index k names the same request in both.
    // Other paths are skipped; gap(1) is the time from the first stream request to the second, and
    // gap(n) needs at least n + 1 of them.
    QList<QDateTime> times;
    for (int k = 0; k < http.requests().size(); ++k)
      if (http.requests()[k].url.path() == u"/v1/events") times.append(http.requestTimes()[k]);
    return times.at(i - 1).msecsTo(times.at(i));
  }

  FakeClock clock;
  FakeHttpClient http;
  // While this lives, HttpClient::create() hands out clients that follow the script in `http`. It
  // is declared before `api` so that it is in place when `api` is built and goes only after it.
  FakeHttpClient::Installed installed = http.install();
  std::shared_ptr<ScriptedTokens> tokens = std::make_shared<ScriptedTokens>();
  std::vector<SessionRejection> rejections;
  std::shared_ptr<ApiClient> api = std::make_shared<ApiClient>([this](SessionRejection r) { rejections.push_back(r); },
                                                               QStringLiteral("https://api.test"), tokens, nullptr);
  std::vector<AppEvent> events;
  std::vector<std::pair<bool, bool>> readies;
  std::vector<EventsStatus> statuses;
  double jitter = 0;
  DebugLogCapture log;
};

TEST_F(EventsConnectionTest, ResumesAfterTheLastSeqAndTellsAReconnect) {
  // The first stream has no holdOpen(), so it ends right after event 44 and the connection has to
  // come back by itself. The second stays open.
  http.on("GET", "/v1/events",
          {Reply::stream().event(ready(42, true)).event(event(43)).event(event(44)),
           Reply::stream().event(ready(44)).holdOpen()});
  auto c = make();
  c->start();
  clock.flush();
  ASSERT_EQ(streams().size(), 1);
  // Nothing has been seen yet, so the first request names no resume point.
  EXPECT_EQ(since(0), std::nullopt);
  EXPECT_EQ(streams()[0].header("accept"), "text/event-stream");
  EXPECT_EQ(streams()[0].header("cache-control"), "no-cache");
  EXPECT_EQ(streams()[0].header("authorization"), "Bearer t1");
  EXPECT_TRUE(streams()[0].header("x-vemba-caps").isEmpty());
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].seq, 44);
  EXPECT_EQ(c->lastSeq(), 44);
  // With a jitter of 0 the pause is exactly 1000ms: nothing at 999ms, the new request one
  // millisecond later.
  clock.advance(999ms);
  EXPECT_EQ(streams().size(), 1);
  clock.advance(1ms);
  ASSERT_EQ(streams().size(), 2);
  EXPECT_EQ(since(1), QStringLiteral("44"));
  // Each pair is (resumed, resync). The first greeting asked for a resync on a fresh connection;
  // the second came on a connection that had sent `since`.
  EXPECT_THAT(readies, ::testing::ElementsAre(std::pair(false, true), std::pair(true, false)));
  // A reconnect goes from reconnecting straight to connected, without passing through connecting
  // again.
  EXPECT_THAT(statuses, ::testing::ElementsAre(EventsStatus::connecting, EventsStatus::connected,
                                               EventsStatus::reconnecting, EventsStatus::connected));
  c->stop();
  EXPECT_EQ(c->status(), EventsStatus::stopped);
  EXPECT_EQ(http.openStreams(), 0);
}

// A long frame is decoded elsewhere while the frames after it wait: the handlers see them in order.
TEST_F(EventsConnectionTest, ALongFrameKeepsItsPlaceAmongTheFrames) {
  // Ten bytes past the threshold in the text alone, so the whole frame is surely long enough for
  // the worker.
  const std::string piece(size_t(kDecodeApartBytes) + 10, 'a');
  http.on("GET", "/v1/events",
          Reply::stream().event(ready(0)).event(event(1)).event(longFrame(2, piece)).event(event(3)).holdOpen());
  auto c = make();
  c->start();
  QElapsedTimer waited;
  waited.start();
  // The worker runs in real time, which the virtual clock cannot move. The loop therefore
  // alternates between flushing the clock and running Qt's event loop, and gives up after 20 real
  // seconds.
  while (events.size() < 3 && waited.elapsed() < 20000) {
    clock.flush();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].seq, 1);
  EXPECT_EQ(events[1].seq, 2);
  // The full length shows that the first "delta" was read, not the short "second" that repeats the
  // key.
  EXPECT_EQ(events[1].data.string("delta").size(), qsizetype(piece.size()));
  EXPECT_EQ(events[2].seq, 3);
  EXPECT_EQ(c->lastSeq(), 3);
  c->stop();
}

TEST_F(EventsConnectionTest, RepeatedAndOlderSeqsAreHandedOnButNeverLowerLastSeq) {
  http.on("GET", "/v1/events",
          Reply::stream().event(ready(10)).event(event(12)).event(event(11)).event(event(12)).holdOpen());
  auto c = make();
  c->start();
  clock.flush();
  // All three events, 12, 11 and 12, reach the handler, so dropping repeats is left to whoever
  // receives them. Only the resume point ignores the lower number.
  EXPECT_EQ(events.size(), 3u);
  EXPECT_EQ(c->lastSeq(), 12);
}

TEST_F(EventsConnectionTest, SilenceEndsTheStreamAndTheNextAttemptComesASecondLater) {
  http.on("GET", "/v1/events", Reply::stream().event(ready(1)).holdOpen());
  auto c = make();
  c->start();
  clock.flush();
  // 44s, a ping, then 44s more makes 88s in all, yet no span without bytes reaches 45s. The
  // further second completes 45s since the ping and ends the stream.
  clock.advance(44s);
  http.push(": ping\n\n");  // any byte re-arms the limit
  clock.advance(44s);
  EXPECT_EQ(streams().size(), 1);
  EXPECT_FALSE(log.contains(QStringLiteral("of silence")));
  clock.advance(1s);
  EXPECT_TRUE(log.contains(QStringLiteral("[events] 45s of silence")));
  // The stream had greeted before it fell silent, so its end does not count as a failure and the
  // next attempt waits only the base second.
  EXPECT_EQ(c->failures(), 0);
  clock.advance(999ms);
  EXPECT_EQ(streams().size(), 1);
  clock.advance(1ms);
  EXPECT_EQ(streams().size(), 2);
}

// One run of the back-off: the value the jitter source returns, and the pauses in milliseconds
// expected between successive requests.
struct BackoffCase {
  double jitter;
  std::vector<qint64> gaps;
};

class EventsBackoff : public EventsConnectionTest, public ::testing::WithParamInterface<BackoffCase> {};

TEST_P(EventsBackoff, DoublesUpToThirtySecondsWithJitter) {
  jitter = GetParam().jitter;
  // A lone scripted reply is repeated for every request, so the server stays unavailable for the
  // whole test.
  http.on("GET", "/v1/events", Reply::status(503));
  auto c = make();
  c->start();
  clock.advance(10min);
  // The seventh gap needs eight requests; gap() would read past its list with fewer, hence an
  // assertion that stops the test.
  ASSERT_GE(streams().size(), 9);
  for (size_t i = 0; i < GetParam().gaps.size(); ++i) EXPECT_EQ(gap(int(i) + 1), GetParam().gaps[i]) << i;
  EXPECT_EQ(c->status(), EventsStatus::reconnecting);
}

INSTANTIATE_TEST_SUITE_P(Jitter, EventsBackoff,
                         ::testing::Values(BackoffCase{0.0, {1000, 2000, 4000, 8000, 16000, 30000, 30000}},
                                           BackoffCase{0.999, {1299, 2599, 5198, 10397, 20795, 38991, 38991}}));

TEST_F(EventsConnectionTest, AStreamClosingWithoutReadyBacksOff) {
  // A 200 whose body holds only an unreadable frame and then ends. Without a greeting it counts as
  // a failure, so the pauses grow; if the status alone reset them, the client would knock every
  // second.
  http.on("GET", "/v1/events", Reply::stream().chunk("data: garbage\n\n"));
  auto c = make();
  c->start();
  clock.advance(20s);
  ASSERT_GE(streams().size(), 4);
  EXPECT_EQ(gap(1), 1000);
  EXPECT_EQ(gap(2), 2000);
  EXPECT_EQ(gap(3), 4000);
  EXPECT_TRUE(log.contains(QStringLiteral("[events] unreadable frame: ")));
}

TEST_F(EventsConnectionTest, ReconnectNowEndsABackoffAtOnceAndDoesNothingWhenStopped) {
  http.on("GET", "/v1/events", {Reply::status(503), Reply::status(503), Reply::stream().event(ready(0)).holdOpen()});
  auto c = make();
  // Before start() there is nothing to reconnect, so this must not send a request.
  c->reconnectNow();
  clock.flush();
  EXPECT_TRUE(streams().isEmpty());
  c->start();
  // The first 503 comes at 0s, the second at 1s, which puts the next attempt at 3s. The call below
  // comes at 1.1s and must not wait for it.
  clock.advance(1s);
  clock.advance(100ms);  // second failure: now in a 2 s back-off
  ASSERT_EQ(streams().size(), 2);
  EXPECT_EQ(c->failures(), 2);
  c->reconnectNow();
  clock.flush();
  ASSERT_EQ(streams().size(), 3);
  EXPECT_EQ(c->status(), EventsStatus::connected);
  // The greeting, not the mere attempt, has cleared the two failures.
  EXPECT_EQ(c->failures(), 0);
  // While a stream is open it hangs up and connects again at once.
  c->reconnectNow();
  clock.flush();
  EXPECT_EQ(streams().size(), 4);
  // Four requests but one open stream: the old one was closed, not left beside the new one.
  EXPECT_EQ(http.openStreams(), 1);
  c->stop();
  c->reconnectNow();
  clock.advance(1min);
  EXPECT_EQ(streams().size(), 4);
}

TEST_F(EventsConnectionTest, HeadTimeoutFailsTheAttempt) {
  // The first request never gets a response head, so only the connection's own time limit can end
  // it. The default limit runs out within the 20s below.
  http.on("GET", "/v1/events", {Reply::never(), Reply::stream().event(ready(0)).holdOpen()});
  auto c = make();
  c->start();
  clock.advance(20s);
  EXPECT_TRUE(log.contains(QStringLiteral("[events] connection error: ")));
  EXPECT_EQ(c->failures(), 1);
  clock.advance(1s);
  EXPECT_EQ(c->status(), EventsStatus::connected);
}

TEST_F(EventsConnectionTest, A401IsAnsweredWithOneForcedRefreshThenRejected) {
  http.on("GET", "/v1/events", Reply::status(401));
  auto c = make();
  c->start();
  clock.flush();
  // The first 401 may only mean an expired token, so nothing is rejected yet and the refresh waits
  // for the next attempt.
  EXPECT_TRUE(rejections.empty());
  EXPECT_EQ(tokens->forcedCalls, 0);
  clock.advance(1s);
  // One second later the token is refreshed by force and the request carries the new one. A second
  // 401 with a fresh token is final: the handler is told once and the connection stops.
  EXPECT_EQ(tokens->forcedCalls, 1);
  EXPECT_EQ(streams().at(1).header("authorization"), "Bearer t2");
  EXPECT_THAT(rejections, ::testing::ElementsAre(SessionRejection::unauthorized));
  EXPECT_EQ(c->status(), EventsStatus::stopped);
  EXPECT_EQ(c->rejection(), SessionRejection::unauthorized);
  EXPECT_TRUE(log.contains(QStringLiteral("[events] session refused (SessionRejection.unauthorized); stopping")));
  // Longer than any back-off pause, so a retry that was still scheduled would show.
  clock.advance(5min);
  EXPECT_EQ(streams().size(), 2);
  // After a rejection resume does nothing.
  auto r = c->resume();
  clock.advance(1min);
  EXPECT_EQ(streams().size(), 2);
}

TEST_F(EventsConnectionTest, A401WithoutATokenIsRetriedForever) {
  // With no token to send, a 401 says nothing about the session, so it is treated as an ordinary
  // failure and must not sign the user out.
  tokens->token = std::nullopt;
  tokens->refreshed = std::nullopt;
  http.on("GET", "/v1/events", Reply::status(401));
  auto c = make();
  c->start();
  // Requests fall at 0, 1, 3, 7, 15, 31, 61, 91, 121 and 151 seconds, which is more than the eight
  // asked for.
  clock.advance(3min);
  EXPECT_GE(streams().size(), 8);
  EXPECT_TRUE(rejections.empty());
  EXPECT_TRUE(c->isRunning());
}

// One body of a 403 and what it must lead to; an empty rejection means that the 403 is retried
// like any other failure.
struct ForbiddenCase {
  const char* body;
  std::optional<SessionRejection> rejection;
};

class EventsForbidden : public EventsConnectionTest, public ::testing::WithParamInterface<ForbiddenCase> {};

TEST_P(EventsForbidden, RejectsOnlyTheSessionCodes) {
  http.on("GET", "/v1/events", Reply::text(403, GetParam().body, "application/json"));
  auto c = make();
  c->start();
  // Time enough for retries at 1s, 3s and 7s, so a connection that went on shows at least three
  // requests and one that stopped shows a single one.
  clock.advance(10s);
  if (GetParam().rejection) {
    EXPECT_THAT(rejections, ::testing::ElementsAre(*GetParam().rejection));
    EXPECT_EQ(streams().size(), 1);
    EXPECT_EQ(c->status(), EventsStatus::stopped);
  } else {
    EXPECT_TRUE(rejections.empty());
    EXPECT_GE(streams().size(), 3);
  }
}

// The code counts only inside the "error" object: the last case has a known code at the top level
// and is retried all the same. So is a body that cannot be parsed.
INSTANTIATE_TEST_SUITE_P(
    Codes, EventsForbidden,
    ::testing::Values(ForbiddenCase{R"({"error":{"code":"waitlisted"}})", SessionRejection::waitlisted},
                      ForbiddenCase{R"({"error":{"code":"account_disabled"}})", SessionRejection::disabled},
                      ForbiddenCase{R"({"error":{"code":"forbidden"}})", std::nullopt},
                      ForbiddenCase{"not json", std::nullopt},
                      ForbiddenCase{R"({"code":"waitlisted"})", std::nullopt}));

TEST_F(EventsConnectionTest, ResumeRefreshesATokenCloseToExpiryFirst) {
  http.on("GET", "/v1/events", Reply::stream().event(ready(0)).holdOpen());
  const qint64 now = clock.now().toSecsSinceEpoch();
  // Ten minutes left is enough: resume reconnects without asking for a new token.
  tokens->token = jwt({{"exp", now + 600}});
  auto c = make();
  c->start();
  clock.flush();
  auto r1 = c->resume();
  clock.flush();
  EXPECT_EQ(tokens->forcedCalls, 0);
  EXPECT_EQ(streams().size(), 2);  // reconnected at once

  // With two minutes left the token is refreshed by force before the stream is opened again, so
  // the two cases enclose the margin.
  tokens->token = jwt({{"exp", now + 120}});
  tokens->refreshed = jwt({{"exp", now + 3600}});
  auto r2 = c->resume();
  clock.flush();
  EXPECT_EQ(tokens->forcedCalls, 1);
  EXPECT_EQ(streams().size(), 3);

  // Stopped: resume starts it again with the failures forgotten.
  c->stop();
  auto r3 = c->resume();
  clock.flush();
  EXPECT_EQ(streams().size(), 4);
  EXPECT_EQ(c->status(), EventsStatus::connected);
}

TEST_F(EventsConnectionTest, AStopDuringResumeWins) {
  http.on("GET", "/v1/events", Reply::stream().event(ready(0)).holdOpen());
  // The token takes 5s to arrive, so resume() is still waiting for it when stop() comes at 1s.
  // Once the token is there, resume must notice the stop and open nothing.
  tokens->delay = 5s;
  auto c = make();
  auto r = c->resume();
  clock.advance(1s);
  c->stop();
  clock.advance(1min);
  EXPECT_TRUE(streams().isEmpty());
  EXPECT_FALSE(c->isRunning());
}

TEST_F(EventsConnectionTest, AFailingHandlerNeverBreaksTheStream) {
  http.on("GET", "/v1/events",
          Reply::stream().event(ready(0)).event("{not json").event(event(1)).event(event(2)).holdOpen());
  EventsConnection::Callbacks callbacks;
  int seen = 0;
  callbacks.onEvent = [&](const AppEvent& e) {
    ++seen;
    if (e.seq == 1) throw std::runtime_error("boom");
  };
  callbacks.onReady = [](bool, bool) { throw std::runtime_error("ready boom"); };
  EventsConnection c(api, callbacks);
  c.start();
  clock.flush();
  // The counter rises before the throw, so both events are counted, and the resume point moves on
  // to 2 despite the failed handler.
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(c.lastSeq(), 2);
  EXPECT_TRUE(log.contains(QStringLiteral("[events] unreadable frame: ")));
  EXPECT_TRUE(log.contains(QStringLiteral("[events] handler failed for message.delta: boom")));
  EXPECT_TRUE(log.contains(QStringLiteral("[events] ready handler failed: ready boom")));
  EXPECT_EQ(c.status(), EventsStatus::connected);
}

TEST_F(EventsConnectionTest, DestroyedWhileStreamingLeavesNothingBehind) {
  http.on("GET", "/v1/events", Reply::stream().event(ready(0)).holdOpen());
  auto c = make();
  c->start();
  clock.flush();
  // Destroyed without stop(), so the destructor has to close the stream and cancel the timers. The
  // two minutes outlast the 45s silence limit, whose timer would otherwise fire into a destroyed
  // object.
  c.reset();
  clock.advance(2min);
  EXPECT_EQ(http.openStreams(), 0);
  EXPECT_EQ(streams().size(), 1);
}

TEST(TokenExpiry, ReadsExpFromThePayload) {
  // The outer parts are single letters, so these tokens are read by their middle part alone.
  const auto make = [](const std::string& payload) {
    return QStringLiteral("h.") +
           QString::fromLatin1(QByteArray::fromStdString(payload).toBase64(QByteArray::Base64UrlEncoding |
                                                                           QByteArray::OmitTrailingEquals)) +
           QStringLiteral(".s");
  };
  EXPECT_EQ(tokenExpiry(make(R"({"exp":1700000000})")), QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
  // Fractions of a second are kept: .9 becomes 900 milliseconds.
  EXPECT_EQ(tokenExpiry(make(R"({"exp":1700000000.9})"))->toMSecsSinceEpoch(), 1700000000900);
  // "?>" encodes to "Pz4" in base64url ("Pz4+" in plain base64): the url alphabet is decoded.
  EXPECT_EQ(tokenExpiry(make(R"({"k":"?>>","exp":5})")), QDateTime::fromSecsSinceEpoch(5, Qt::UTC));
  // Each gives no expiry instead of an exception: exp as a string, a payload that is no object,
  // cut-off JSON, two or four parts instead of three, characters outside base64, and a number far
  // beyond what a date can hold.
  for (const QString& bad : {make(R"({"exp":"5"})"), make("[1]"), make("{"), QStringLiteral("a.b"),
                             QStringLiteral("a.b.c.d"), QStringLiteral("a.!!!.c"), make(R"({"exp":1e300})")})
    EXPECT_EQ(tokenExpiry(bad), std::nullopt) << bad.toStdString();
}

TEST(AppEventRecord, ReadsLenientlyAndWritesBack) {
  // A number written as a string is taken as a number, while data of the wrong type becomes an
  // empty object instead of failing the whole event.
  const AppEvent e = AppEvent::fromJson(Json::parse(R"({"seq":"7","type":"x","data":[1],"at":"2025"})"));
  EXPECT_EQ(e.seq, 7);
  EXPECT_EQ(e.data, Json::object());
  EXPECT_EQ(e.conversationId, std::nullopt);
  EXPECT_EQ(e.toString(), QStringLiteral("AppEvent(7 x )"));
  EXPECT_EQ(AppEvent::fromJson(e.toJson()), e);
  // Leniency ends at the outermost value: it has to be an object.
  EXPECT_THROW(AppEvent::fromJson(Json::array()), std::exception);
}

// A frame parsed in one pass reads as the record readers read the same text, mistyped members included.
TEST(AppEventRecord, AFrameDecodesAsItsRecordReads) {
  // Between them the frames hold a seq as text, with a fraction, beyond 32 bits and missing, and
  // members of the wrong type. fromJson() is the yardstick, so both ways of reading must change
  // together.
  const char* frames[] = {
      R"({"seq":"7","type":"x","data":[1],"at":"2025"})",
      R"({"seq":12.9,"type":"message.delta","conversationId":"c1","data":{"id":3,"delta":"caf\u00e9","n":[1,{"a":null}]}})",
      R"({"seq":99999999999,"type":7,"conversationId":null,"data":{"task":{"conversationId":"c2"}},"at":false})",
      R"({"type":"notify","data":{"title":{"k":1.5},"body":"hi"},"extra":[true]})",
      R"({})",
  };
  for (const char* text : frames) {
    const AppEvent decoded = AppEvent::decode(QByteArrayView(text));
    EXPECT_EQ(decoded, AppEvent::fromJson(Json::parse(text))) << text;
    EXPECT_EQ(decoded.data.string("id"), readString(Json::parse(text).value("data", Json::object()), "id")) << text;
  }
  const AppEvent nested = AppEvent::decode(QByteArrayView(frames[2]));
  EXPECT_EQ(nested.data.object("task").stringOrNull("conversationId"), QStringLiteral("c2"));
  // A missing object reads as an empty one, and a number asked of an object gives the fallback.
  EXPECT_TRUE(nested.data.object("none").empty());
  EXPECT_EQ(nested.data.integer("task", -1), -1);
  // Unlike mistyped members, broken text is refused: no text, an array, an unclosed object, a
  // misspelt literal, bytes that are not UTF-8, and a second document after the first.
  for (const char* bad : {"", "[1]", "{\"seq\":1", "{\"a\":tru}", "{\"a\":\"\xC3\"}", "{} {}"})
    EXPECT_THROW(AppEvent::decode(QByteArrayView(bad)), FormatError) << bad;
}

// Decoded on a worker, a long frame reads as decoded at once: its piece made there with escapes and
// characters beyond ASCII, the repeated key read as the first, the other members as usual.
TEST(AppEventRecord, ALongFrameDecodedApartReadsAsDecodedAtOnce) {
  const std::string piece = "caf\\u00e9 \\\"q\\\" " + std::string(size_t(kDecodeApartBytes), 'x') + "\xe2\x82\xac\\n";
  const QByteArray frame = longFrame(5, piece);
  const AppEvent apart = runTask(decodeFrame(frame));
  const AppEvent here = AppEvent::decode(frame);
  EXPECT_EQ(apart, here);
  const QString delta = here.data.string("delta");
  EXPECT_TRUE(delta.startsWith(QStringLiteral("caf\u00e9 \"q\" xx"))) << delta.left(20).toStdString();
  EXPECT_TRUE(delta.endsWith(QStringLiteral("x\u20ac\n")));
  EXPECT_EQ(apart.data.string("delta"), delta);
  EXPECT_EQ(apart.data.stringOrNull("delta"), delta);
  EXPECT_EQ(apart.data.string("short"), QStringLiteral("caf\u00e9"));
  EXPECT_EQ(apart.data.integer("n"), 2);
  EXPECT_EQ(apart.seq, 5);
  EXPECT_EQ(apart.conversationId, QStringLiteral("c1"));
  // The last two bytes are the closing braces. The error raised by the apart decoding has to reach
  // whoever awaits the task.
  EXPECT_THROW(runTask(decodeFrame(frame.left(frame.size() - 2))), FormatError);
}

// Text members read as the record readers read the same text, wherever a character beyond ASCII falls
// against the sixteen-byte steps the text is widened in, escapes and a lone surrogate included.
TEST(AppEventRecord, TextsReadAsTheirRecordReadsThem) {
  // Thirty-two characters, two full steps of sixteen.
  const std::string ascii = "0123456789abcdef0123456789abcdef";
  // JSON text: escapes and raw UTF-8 (an e with acute, a dash, a plate in four bytes).
  std::vector<std::string> texts{"", "a", R"(caf\u00e9)", R"(\ufeffbom)", R"(nul\u0000in)", R"(\ud83c\udf7d)",
                                 R"(\ud800 alone)", R"(\udc00 low)", R"(tab\tand \\ \" \/)", "caf\xC3\xA9",
                                 "\xE2\x80\x94\xF0\x9F\x8D\xBD"};
  for (const char* wide : {"\xC3\xA9", "\xE2\x80\x94", "\xF0\x9F\x8D\xBD", R"(\u00e9\u2014)"}) {
    // The positions lie at the start, around the border at 16 and around the one at 32, so a wide
    // character falls before, across and after a step.
    for (size_t at : {0, 1, 14, 15, 16, 17, 31, 32}) texts.push_back(ascii.substr(0, at) + wide + ascii.substr(at));
  }
  for (const std::string& text : texts) {
    // The same text is read in three places: as a member of the event itself, as a text in data,
    // and in a list beside a number and a null.
    const std::string frame = R"({"type":"t","conversationId":")" + text + R"(","data":{"s":")" + text +
                              R"(","l":[")" + text + R"(",1,null]}})";
    SCOPED_TRACE(frame);
    // simdjson may refuse what Json::parse takes (a lone surrogate): then the frame is unreadable.
    AppEvent event;
    try {
      event = AppEvent::decode(QByteArrayView(frame.data(), qsizetype(frame.size())));
    } catch (const FormatError&) {
      continue;
    }
    // ...and Json::parse may refuse what simdjson takes: then only reading it must hold.
    const Json record = Json::parse(frame, nullptr, false);
    if (record.is_discarded()) {
      EXPECT_FALSE(event.data.string("s").isNull()) << "read as text";
      continue;
    }
    EXPECT_EQ(event.data.string("s"), readString(record["data"], "s"));
    EXPECT_EQ(event.data.strings("l"), readStringListOrNull(record["data"], "l"));
    EXPECT_EQ(event.conversationId, readStringOrNull(record, "conversationId"));
  }
}

// Events outlive the frames after them (the parsed documents are used again once their events are gone),
// so do the objects read from them; a type seen again, or among many, reads as its own.
TEST(AppEventRecord, HeldEventsAndTheirObjectsOutliveLaterFrames) {
  // Sixteen members in data with "k" given twice, as 11 and 14, and types that come round again
  // after forty frames.
  const auto frameOf = [](int n) {
    const QByteArray id = QByteArray::number(n);
    return QByteArray(R"({"seq":)" + id + R"(,"type":"type.)" + QByteArray::number(n % 40) + R"(","conversationId":"c)" +
                      id + R"(","data":{"task":{"id":"t)" + id + R"("},"a":1,"b":2,"c":3,"d":4,"e":5,"f":6,"g":7,)" +
                      R"("h":8,"i":9,"j":10,"k":11,"l":12,"m":13,"k":14,"id":"e)" + id + R"("}})");
  };
  std::vector<AppEvent> held;
  std::vector<EventData> tasks;
  for (int n = 0; n < 200; ++n) {
    // The bytes of the frame are a temporary and gone after this line, so the event may not point
    // into them.
    AppEvent event = AppEvent::decode(frameOf(n));
    // The object is taken first because the next line may move the event away. For n = 3 the event
    // itself is dropped at once and only its task lives on.
    if (n % 3 == 0) tasks.push_back(event.data.object("task"));
    if (n % 5 == 0) held.push_back(std::move(event));
  }
  for (const AppEvent& event : held) {
    const int n = int(event.seq);
    EXPECT_EQ(event.type, QStringLiteral("type.%1").arg(n % 40));
    EXPECT_EQ(event.conversationId, QStringLiteral("c%1").arg(n));
    EXPECT_EQ(event.data.string("id"), QStringLiteral("e%1").arg(n));
    // Past the members kept inside the node, and the first of a repeated key.
    EXPECT_EQ(event.data.integer("m"), 13);
    EXPECT_EQ(event.data.integer("k"), 11);
    EXPECT_EQ(event.data, Json::parse(frameOf(n).toStdString())["data"]);
  }
  // Tasks were kept for each third frame, so entry i comes from frame 3 × i: entry 2 is "t6".
  for (size_t i = 0; i < tasks.size(); ++i) EXPECT_EQ(tasks[i].string("id"), QStringLiteral("t%1").arg(i * 3));
}

}  // namespace
}  // namespace vemba

namespace vemba {
namespace {

TEST_F(EventsConnectionTest, AResumedStreamThatBreaksMidReplayResumesFromTheLastEventSeen) {
  // The first stream only greets, which makes its head of 5 the resume point. The second greets
  // with 9 but breaks after 6 and 7, so on a resumed stream the head must not be taken over.
  http.on("GET", "/v1/events",
          {Reply::stream().event(ready(5)), Reply::stream().event(ready(9)).event(event(6)).event(event(7)),
           Reply::stream().event(ready(9)).holdOpen()});
  auto c = make();
  c->start();
  clock.advance(1s);
  ASSERT_EQ(streams().size(), 2);
  EXPECT_EQ(since(1), QStringLiteral("5"));
  clock.advance(1s);
  ASSERT_EQ(streams().size(), 3);
  // 8 and 9 were never seen: the head of 9 did not skip them.
  EXPECT_EQ(since(2), QStringLiteral("7"));
}

}  // namespace
}  // namespace vemba
