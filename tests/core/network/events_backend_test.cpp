/*
 * Checks end to end that an event stream broken in many ways is resumed without losing or
 * repeating an event. A scripted server answers each connection with the next fault and replays
 * numbered events from the `since` the client sent; the client under test reconnects, and its
 * callback gathers the numbers that arrive. The fault list, the connection counter and the
 * gathered numbers live in the fixture, where both the server's handler and the callback reach
 * them. The script has to be set before the connection starts, since the counter indexes it from
 * the first request on.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "core/network/api_client.h"
#include "core/network/events_connection.h"
#include "core/utils/debug_log.h"
#include "support/fake_backend.h"
#include "support/scripted_tokens.h"

using namespace std::chrono_literals;

namespace vemba {
namespace {

// Four of these break a stream that was already delivering: dropMidFrame, stall, garbage and
// malformedUtf8. A 503, a refused token or a stream closed at once brings no event, so the
// client's `since` must stay the same across them.
enum class Fault { none, dropMidFrame, stall, garbage, malformedUtf8, unavailable, unauthorized, closeAtOnce };

QByteArray frameOf(int seq) {
  return QByteArray::fromStdString(Json{{"seq", seq},
                                        {"type", "message.delta"},
                                        {"conversationId", "c1"},
                                        {"data", {{"delta", "caf\u00e9 " + std::to_string(seq)}}}}
                                       .dump());
}

// A back-end that numbers its events and replays from `since`, answering each connection with the
// next scripted fault, over the real transport on 127.0.0.1 and real (short) time limits.
class EventsBackendTest : public ::testing::Test {
protected:
  static constexpr int kEvents = 12;

  EventsBackendTest() {
    backend.on("GET", "/v1/events", [this](const BackendRequest& request) { return answer(request); });
  }

  // Runs once for each request and uses up one script entry; past the end of the script the
  // replies are healthy. A request without `since` reads as 0, because toInt() of an empty string
  // gives 0, so its replay begins at event 1.
  BackendReply answer(const BackendRequest& request) {
    const int since = request.query.queryItemValue(QStringLiteral("since")).toInt();
    const Fault fault = connections < faults.size() ? faults[connections] : Fault::none;
    ++connections;
    // The events are published while the client listens: at connect time the server's head is
    // what the client has seen, and what follows is live (or missed and replayed).
    const QByteArray ready = R"({"type":"ready","data":{"head":)" + QByteArray::number(since) + "}}";
    // Two events per faulty stream, so that every fault comes after something new was delivered.
    auto replay = [&](BackendReply reply, int count) {
      // With since = 4 and count = 2 this sends 5 and 6; with since = 11 the cap of 12 leaves one
      // event, with since = 12 none.
      for (int seq = since + 1; seq <= std::min(kEvents, since + count); ++seq) reply.event(frameOf(seq), 5ms);
      return reply;
    };
    switch (fault) {
      case Fault::none: return replay(BackendReply::eventStream().event(ready), kEvents).holdOpen();
      case Fault::dropMidFrame:
        // The cut frame has neither closing brace nor blank line, so the client must not count
        // event since + 3 as seen and has to ask for it again.
        return replay(BackendReply::eventStream().event(ready), 2)
            .write("data: {\"seq\":" + QByteArray::number(since + 3))
            .dropConnection(5ms);
      // Held open with nothing more to send: only the client's own silence limit ends this stream.
      case Fault::stall: return replay(BackendReply::eventStream().event(ready), 2).holdOpen();
      case Fault::garbage:
        return replay(BackendReply::eventStream().event(ready), 2)
            .write("data: not json at all\n\n\x01\x02zz\n\n", 5ms);
      case Fault::malformedUtf8:
        // 0xC3 opens a two-byte character that "(" cannot continue. A valid frame for since + 3
        // follows in the same write; it must be neither lost nor handed on twice.
        return replay(BackendReply::eventStream().event(ready), 2)
            .write("data: {\"x\":\"\xC3(\"}\n\n" + ("data: " + frameOf(since + 3) + "\n\n"), 5ms);
      case Fault::unavailable: return BackendReply::status(503);
      case Fault::unauthorized:
        // A refusal has already used up its script entry, so the request that follows with a new
        // token is answered by the entry after it.
        if (request.header("authorization") != "Bearer t2")
          return BackendReply::json({{"error", {{"code", "unauthenticated"}}}}, 401);
        return replay(BackendReply::eventStream().event(ready), kEvents).holdOpen();
      case Fault::closeAtOnce: return BackendReply::eventStream();
    }
    return BackendReply::status(500);
  }

  void runUntilAllDelivered(QList<Fault> script) {
    faults = script;
    EventsConnection::Callbacks callbacks;
    callbacks.onEvent = [this](const AppEvent& e) { seen.append(e.seq); };
    EventsLimits limits;
    // Real time passes here, so the limits are short; silence must still stay well above the 5ms
    // between events, or a healthy stream would be ended too.
    limits.silence = 300ms;
    limits.connectTimeout = 2s;
    limits.backoffBase = 20ms;
    limits.backoffCap = 80ms;
    auto api = std::make_shared<ApiClient>([this](SessionRejection r) { rejections.push_back(r); },
                                           backend.url(QStringLiteral("/")).toString(QUrl::StripTrailingSlash), tokens,
                                           nullptr);
    EventsConnection connection(api, callbacks, limits, [] { return 0.5; });
    connection.start();
    // Seeing event 12 is not enough: the connection count must also pass the script's length, so
    // that each fault was met and a further connection was made after them.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !seen.isEmpty() && seen.last() == kEvents && connections > faults.size(); }, 15000))
        << seen.size();
    connection.stop();
  }

  // Each event once, in order; repeats only of what a broken stream had delivered.
  void expectEveryEventOnce() {
    // Keeps a number only if it exceeds the last one kept: 1, 2, 2, 3 becomes 1, 2, 3. So a lost
    // event fails both checks below, a mere repeat only the second.
    QList<int> unique;
    for (int seq : seen)
      if (unique.isEmpty() || seq > unique.last()) unique.append(seq);
    QList<int> all;
    for (int i = 1; i <= kEvents; ++i) all.append(i);
    EXPECT_EQ(unique, all);
    EXPECT_EQ(seen, all) << "an event was handed on twice";
  }

  FakeBackend backend;
  std::shared_ptr<ScriptedTokens> tokens = std::make_shared<ScriptedTokens>();
  QList<Fault> faults;
  int connections = 0;
  QList<int> seen;
  std::vector<SessionRejection> rejections;
  DebugLogCapture log;
};

TEST_F(EventsBackendTest, EveryFaultResumesFromTheLastSeqAndLosesNothing) {
  runUntilAllDelivered({Fault::dropMidFrame, Fault::stall, Fault::garbage, Fault::malformedUtf8, Fault::unavailable,
                        Fault::closeAtOnce, Fault::unauthorized});
  expectEveryEventOnce();
  // Each request after the first resumes after the last event delivered before it.
  const auto requests = backend.requestsTo("GET", "/v1/events");
  EXPECT_FALSE(requests.first().query.hasQueryItem(QStringLiteral("since")));
  // The first stream was cut inside frame 3, so the client asks again from 2; the stalled one then
  // brings 3 and 4.
  EXPECT_EQ(requests[1].query.queryItemValue(QStringLiteral("since")), QStringLiteral("2"));
  EXPECT_EQ(requests[2].query.queryItemValue(QStringLiteral("since")), QStringLiteral("4"));
  EXPECT_TRUE(log.contains(QStringLiteral("of silence")));
  EXPECT_TRUE(log.contains(QStringLiteral("[events] unreadable frame: ")));
  EXPECT_TRUE(log.contains(QStringLiteral("[events] stream error: Malformed UTF-8")));
  // A single 401 leads to a forced token refresh, not to a rejection.
  EXPECT_TRUE(rejections.empty());
  EXPECT_GE(tokens->forcedCalls, 1);
}

TEST_F(EventsBackendTest, AWaitlisted403StopsForGood) {
  // Takes the place of the handler that the fixture's constructor registered for this path.
  backend.on("GET", "/v1/events", BackendReply::json({{"error", {{"code", "waitlisted"}}}}, 403));
  EventsLimits limits;
  limits.backoffBase = 20ms;
  auto api =
      std::make_shared<ApiClient>([this](SessionRejection r) { rejections.push_back(r); },
                                  backend.url(QStringLiteral("/")).toString(QUrl::StripTrailingSlash), tokens, nullptr);
  EventsConnection connection(api, {}, limits);
  connection.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !rejections.empty(); }, 5000));
  // Ten times the back-off base, long enough for a retry to show up if one had been scheduled.
  QTest::qWait(200);
  EXPECT_EQ(backend.requestsTo("GET", "/v1/events").size(), 1);
  EXPECT_EQ(connection.status(), EventsStatus::stopped);
  EXPECT_EQ(rejections.front(), SessionRejection::waitlisted);
}

}  // namespace
}  // namespace vemba
