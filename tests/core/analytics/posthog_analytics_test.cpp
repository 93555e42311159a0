/*
 * Exercises PostHogAnalytics through its public calls and checks what goes out, what stays queued
 * and what is logged. Most tests send real HTTP to a local FakeBackend while FakeClock drives the
 * queue's timers, so they first advance virtual time and then wait in real time for the request to
 * take effect. State passes between runs through the data directory: starting again on the same
 * directory plays the next run of the app. Where a request must stay unanswered for good, a
 * FakeHttpClient takes the place of the real transport.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include "core/analytics/no_analytics.h"
#include "core/analytics/posthog_analytics.h"
#include "core/analytics/track_product_event.h"
#include "core/network/qt_http_client.h"
#include "core/utils/debug_log.h"
#include "support/fake_backend.h"
#include "support/fake_clock.h"
#include "support/fake_http_client.h"
#include "support/fake_lifecycle.h"
#include "support/task_outcome.h"

using namespace std::chrono_literals;

namespace vemba {
namespace {

constexpr char kKey[] = "phc_0123456789abcdef0123456789abcdef0123456789ab";

// The real transport against a server on 127.0.0.1 playing the capture API; the queue's timers run
// on virtual time, the requests themselves on real time.
class PostHogAnalyticsTest : public ::testing::Test {
protected:
  // An empty host means the local backend. The data directory is the same on each call, so two
  // starts within one test share the queue file and the stored identity.
  PostHogSettings settings(QString host = {}) {
    PostHogSettings s;
    s.config = {.projectKey = QString::fromLatin1(kKey),
                .host = host.isEmpty() ? backend.url(QStringLiteral("/")).toString() : host};
    s.dataDir = dir.path();
    return s;
  }

  // Fits only settings that give a working object: with NoAnalytics the cast yields null, so the
  // tests that expect that outcome call PostHogAnalytics::start themselves. The clock flush lets
  // the start task finish without moving virtual time on.
  std::shared_ptr<PostHogAnalytics> start(PostHogSettings s) {
    auto out = testing::start(PostHogAnalytics::start(std::move(s), std::make_shared<QtHttpClient>()));
    clock.flush();
    EXPECT_TRUE(out->done);
    auto posthog = std::dynamic_pointer_cast<PostHogAnalytics>(*out->value);
    EXPECT_TRUE(posthog);
    return posthog;
  }

  // A port on which nothing listens: every request is refused.
  QString deadHost() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    // Listening without a port number lets the system pick a free one. It has to be read before
    // close(), because a server that is not listening reports port 0.
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
  }

  // Keeps the Qt event loop running for up to 5 s of real time, which the sockets need to make
  // progress, and returns as soon as the condition holds.
  bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 5000); }

  // Holds the batches received since the test began, across runs, so later checks compare against
  // an earlier count.
  QList<BackendRequest> batches() const { return backend.requestsTo("POST", QStringLiteral("/batch/")); }

  // Names come out in the order they were sent, so comparing the list checks the order as well as
  // the content.
  static QStringList eventNames(const Json& body) {
    QStringList out;
    for (const Json& e : body["batch"]) out << QString::fromStdString(e["event"].get<std::string>());
    return out;
  }

  // Members are destroyed in reverse order, so the clock and the log capture outlast the directory
  // and the backend. Analytics objects are locals of the test bodies and go before all of these.
  FakeClock clock;
  DebugLogCapture log;
  QTemporaryDir dir;
  FakeBackend backend;
};

TEST_F(PostHogAnalyticsTest, ABatchCarriesTheDocumentedMembers) {
  backend.on("POST", QStringLiteral("/batch/"), BackendReply::json({{"status", 1}}));
  auto analytics = start(settings());
  // Read before identify() replaces it; the checks below need the old value three times.
  const QString anonymous = analytics->distinctId();

  // Eight calls follow but only seven events are expected, because reset() changes the identity
  // without queuing an event.
  track(*analytics, QStringLiteral("chat_sent"), Json{{"kind", "text"}});
  track(*analytics, QStringLiteral("plain"));
  testing::start(analytics->identify(QStringLiteral("u1"), Json{{"first_seen_at", "2025-06-11T08:00:00.000Z"}},
                                     Json{{"email", "a@b.c"}, {"dev_login", false}}));
  testing::start(analytics->setPersonProperties(Json{{"connected_apps_count", 2}}));
  testing::start(analytics->capture(QStringLiteral("$screen"), Json{{"$screen_name", "/home"}}));
  testing::start(analytics->captureException(QStringLiteral("StateError"), QStringLiteral("bad state"), true));
  testing::start(analytics->reset());
  track(*analytics, QStringLiteral("after_reset"));
  clock.flush();
  EXPECT_TRUE(batches().isEmpty()) << "events wait for company before a batch goes out";

  clock.advance(10s);
  // The backend sees the request before the client has handled the reply, so the batch count alone
  // would be too early. The queue reaching 0 shows that the reply was processed.
  ASSERT_TRUE(waitFor([&] { return batches().size() == 1 && analytics->queuedCount() == 0; }));
  const Json body = batches().at(0).json();
  EXPECT_EQ(batches().at(0).header("content-type"), "application/json");
  EXPECT_EQ(body["api_key"], kKey);
  EXPECT_TRUE(body.contains("sent_at"));
  EXPECT_EQ(eventNames(body),
            (QStringList{"chat_sent", "plain", "$identify", "$set", "$screen", "$exception", "after_reset"}));
  for (const Json& e : body["batch"]) {
    EXPECT_TRUE(e["distinct_id"].is_string());
    EXPECT_TRUE(e["timestamp"].is_string());
    // The text form of a UUID has 32 hex digits and 4 hyphens.
    EXPECT_EQ(e["uuid"].get<std::string>().size(), 36u);
  }
  const Json& batch = body["batch"];
  // The id is fixed when the event is captured, not when the batch leaves: identify() and reset()
  // have both run by now, yet this event keeps the first anonymous id.
  EXPECT_EQ(batch[0]["distinct_id"], anonymous.toStdString());
  EXPECT_EQ(batch[0]["properties"], (Json{{"kind", "text"}}));
  EXPECT_FALSE(batch[1].contains("properties")) << "an empty map sends no properties at all";
  EXPECT_EQ(batch[2]["distinct_id"], "u1");
  // The argument order of identify() is easy to swap: the second argument arrives as $set_once and
  // the third as $set.
  EXPECT_EQ(batch[2]["properties"], (Json{{"$anon_distinct_id", anonymous.toStdString()},
                                          {"$set", {{"email", "a@b.c"}, {"dev_login", false}}},
                                          {"$set_once", {{"first_seen_at", "2025-06-11T08:00:00.000Z"}}}}));
  EXPECT_EQ(batch[3]["distinct_id"], "u1");
  EXPECT_EQ(batch[3]["properties"], (Json{{"$set", {{"connected_apps_count", 2}}}}));
  EXPECT_EQ(batch[4]["properties"], (Json{{"$screen_name", "/home"}}));
  EXPECT_EQ(batch[5]["properties"]["$exception_list"][0]["type"], "StateError");
  // This is the third argument of captureException().
  EXPECT_EQ(batch[5]["properties"]["$exception_list"][0]["mechanism"]["handled"], true);
  // A reset makes a fresh id instead of going back to the anonymous one used before identify().
  const std::string afterReset = batch[6]["distinct_id"].get<std::string>();
  EXPECT_NE(afterReset, "u1");
  EXPECT_NE(afterReset, anonymous.toStdString());
}

// Three runs (a first install, the same build again, a new build), then the window leaving and coming back.
TEST_F(PostHogAnalyticsTest, ApplicationLifecycleEventsFollowRunsAndTheWindow) {
  backend.on("POST", QStringLiteral("/batch/"), BackendReply::json({{"status", 1}}));
  // The order of the runs matters, as each is compared with the version and build the one before
  // left in the shared data directory.
  struct Run {
    QString version, build;
    QStringList events;
  } runs[] = {
      {QStringLiteral("1.0.0"), QStringLiteral("7"), {"Application Installed", "Application Opened"}},
      {QStringLiteral("1.0.0"), QStringLiteral("7"), {"Application Opened"}},
      {QStringLiteral("1.1.0"), QStringLiteral("9"), {"Application Updated", "Application Opened"}},
  };
  auto lifecycle = std::make_shared<FakeLifecycle>();
  // Lives outside the loop so that the last run's object is still following the window when the
  // lifecycle moves afterwards.
  std::shared_ptr<PostHogAnalytics> analytics;
  for (const Run& run : runs) {
    PostHogSettings s = settings();
    s.captureApplicationLifecycle = true;
    s.appVersion = run.version;
    s.appBuild = run.build;
    analytics = start(s);
    analytics->followLifecycle(lifecycle);
    // Earlier runs' batches are still counted: this is 0, 1 and 2 in the three rounds.
    const int before = batches().size();
    // The events must be queued before the clock moves, or the batch could leave without some of
    // them.
    ASSERT_TRUE(waitFor([&] { return analytics->queuedCount() == run.events.size(); }));
    clock.advance(10s);
    ASSERT_TRUE(waitFor([&] { return batches().size() == before + 1 && analytics->queuedCount() == 0; }));
    const Json body = batches().last().json();
    EXPECT_EQ(eventNames(body), run.events) << run.version.toStdString();
    // "Application Opened" comes last in each of the three lists, so back() finds it whether one
    // or two events were sent.
    const Json& opened = body["batch"].back()["properties"];
    EXPECT_EQ(
        opened,
        (Json{{"version", run.version.toStdString()}, {"build", run.build.toStdString()}, {"from_background", false}}));
  }
  EXPECT_EQ(batches().last().json()["batch"][0]["properties"],
            (Json{{"version", "1.1.0"}, {"build", "9"}, {"previous_version", "1.0.0"}, {"previous_build", "7"}}));

  // Focus moving to another window is not leaving; hiding is, once; showing again opens from the background.
  for (AppLifecycleState state : {AppLifecycleState::inactive, AppLifecycleState::resumed, AppLifecycleState::hidden,
                                  AppLifecycleState::paused, AppLifecycleState::resumed})
    lifecycle->move(state);
  // Of the five moves, only hidden and the final resumed add an event; paused after hidden does
  // not report leaving a second time.
  clock.flush();
  const int before = batches().size();
  clock.advance(10s);
  ASSERT_TRUE(waitFor([&] { return batches().size() == before + 1; }));
  const Json body = batches().last().json();
  EXPECT_EQ(eventNames(body), (QStringList{"Application Backgrounded", "Application Opened"}));
  EXPECT_EQ(body["batch"][1]["properties"]["from_background"], true);
}

TEST_F(PostHogAnalyticsTest, AFailingTransportIsRetriedWithBackOffAndNothingIsLostAcrossARestart) {
  {
    auto analytics = start(settings(deadHost()));
    track(*analytics, QStringLiteral("one"));
    track(*analytics, QStringLiteral("two"));
    clock.advance(10s);
    // The batch leaves after 10 s and is refused, which sets the first retry 5 s later. The second
    // failure doubles the wait to 10 s.
    ASSERT_TRUE(waitFor([&] { return log.contains(QStringLiteral("retrying in 5 s")); }));
    // Stops 100 ms short of the retry to show that it does not come early; the next step completes
    // the 5 s.
    clock.advance(4900ms);
    EXPECT_FALSE(log.contains(QStringLiteral("retrying in 10 s")));
    clock.advance(100ms);
    ASSERT_TRUE(waitFor([&] { return log.contains(QStringLiteral("retrying in 10 s")); }));
    // Failed attempts take nothing out of the queue. The end of this block destroys the object,
    // which ends the first run.
    EXPECT_EQ(analytics->queuedCount(), 2);
  }
  // The next run finds the queue file and delivers it to a reachable service.
  backend.on("POST", QStringLiteral("/batch/"), BackendReply::json({{"status", 1}}));
  auto analytics = start(settings());
  EXPECT_EQ(analytics->queuedCount(), 2);
  clock.advance(10s);
  ASSERT_TRUE(waitFor([&] { return analytics->queuedCount() == 0; }));
  ASSERT_EQ(batches().size(), 1);
  EXPECT_EQ(eventNames(batches().at(0).json()), (QStringList{"one", "two"}));
}

TEST_F(PostHogAnalyticsTest, AHeldFirstSendQueuesEverythingUntilItsRelease) {
  backend.on("POST", QStringLiteral("/batch/"), BackendReply::json({{"status", 1}}));
  PostHogSettings s = settings();
  // Three events against a batch size of 2 means a full batch is already waiting during the hold.
  s.batchSize = 2;
  std::function<void()> release;
  // The hook receives the function that ends the hold and stores it for the test to call. It
  // writes to a local by reference, so that local is declared before the analytics object and
  // outlives it.
  s.firstSendWhen = [&release](std::function<void()> r) { release = std::move(r); };
  auto analytics = start(s);
  ASSERT_TRUE(release);
  for (const char* name : {"one", "two", "three"}) track(*analytics, QString::fromLatin1(name));
  clock.advance(30s);
  QTest::qWait(50);  // time for a request that should not have been sent to arrive
  EXPECT_TRUE(batches().isEmpty()) << "a full batch waits for the release too";
  release();
  clock.flush();
  ASSERT_TRUE(waitFor([&] { return !batches().isEmpty(); }));
  // The first batch takes two of the three events, so "three" is not in it.
  EXPECT_EQ(eventNames(batches().at(0).json()), (QStringList{"one", "two"}));
}

// The queue file is written once the hold ends, by its release or by the analytics going first, and the
// next run finds every event either way.
TEST_F(PostHogAnalyticsTest, AHeldFirstSendWritesTheQueueFileOnceTheHoldEnds) {
  const QString file = QDir(dir.path()).filePath(QStringLiteral("analytics-queue.json"));
  for (const bool released : {true, false}) {
    SCOPED_TRACE(released ? "released" : "gone while held");
    // The first round leaves two events in the file. Without the removal the second round would
    // load them and the check that no file exists during the hold would fail.
    QFile::remove(file);
    {
      PostHogSettings s = settings(deadHost());
      std::function<void()> release;
      s.firstSendWhen = [&release](std::function<void()> r) { release = std::move(r); };
      auto analytics = start(s);
      track(*analytics, QStringLiteral("one"));
      // Even without person properties, identify() changes the id and queues an event, which makes
      // the count 2 below.
      testing::start(analytics->identify(QStringLiteral("u1"), std::nullopt, std::nullopt));
      EXPECT_FALSE(QFile::exists(file));
      if (released) {
        release();
        EXPECT_TRUE(QFile::exists(file));
      }
    }
    // In the round without a release, the file can only have been written when the object went at
    // the end of the block above.
    auto next = start(settings(deadHost()));
    EXPECT_EQ(next->distinctId(), QStringLiteral("u1"));
    EXPECT_EQ(next->queuedCount(), 2) << "\"one\" and the identify";
  }
}

TEST_F(PostHogAnalyticsTest, AServerErrorIsRetriedAndARefusedBatchIsDropped) {
  // Replies are used in order, one per request: the first try gets 503, its retry 400, and the
  // batch with "second" gets the success.
  backend.on(
      "POST", QStringLiteral("/batch/"),
      QList<BackendReply>{BackendReply::status(503), BackendReply::status(400), BackendReply::json({{"status", 1}})});
  auto analytics = start(settings());
  track(*analytics, QStringLiteral("first"));
  clock.advance(10s);
  ASSERT_TRUE(waitFor([&] { return log.contains(QStringLiteral("send failed: HTTP 503; retrying in 5 s")); }));
  // A 503 keeps the event for the retry, whereas the 400 that follows removes it from the queue.
  EXPECT_EQ(analytics->queuedCount(), 1);
  clock.advance(5s);
  ASSERT_TRUE(waitFor([&] { return log.contains(QStringLiteral("batch refused with HTTP 400: dropped 1 event(s)")); }));
  EXPECT_EQ(analytics->queuedCount(), 0);
  // Shows that sending goes on after a dropped batch, again after the usual 10 s delay.
  track(*analytics, QStringLiteral("second"));
  clock.advance(10s);
  ASSERT_TRUE(waitFor([&] { return batches().size() == 3 && analytics->queuedCount() == 0; }));
  EXPECT_EQ(eventNames(batches().at(2).json()), QStringList{"second"});
}

TEST_F(PostHogAnalyticsTest, TheCapDropsTheOldestAndSaysSo) {
  PostHogSettings s = settings(deadHost());
  s.queueCap = 3;
  // Long enough that no batch is attempted while the queue fills, so only the cap can remove
  // events.
  s.batchDelay = 1h;
  {
    auto analytics = start(s);
    for (const char* name : {"e1", "e2", "e3", "e4", "e5"}) track(*analytics, QString::fromLatin1(name));
    clock.flush();
    EXPECT_EQ(analytics->queuedCount(), 3);
    // With a cap of 3, e4 pushes out e1 and e5 pushes out e2. Each drop logs its own line, hence
    // two lines that each say 1.
    EXPECT_EQ(log.lines().filter(QStringLiteral("[analytics] queue full: dropped 1 oldest event(s)")).size(), 2);
  }
  backend.on("POST", QStringLiteral("/batch/"), BackendReply::json({{"status", 1}}));
  s.config.host = backend.url(QStringLiteral("/")).toString();
  auto analytics = start(s);
  // The settings still carry the one-hour delay, so the flush is what sends the saved events.
  auto flushed = testing::start(analytics->flush(2s));
  ASSERT_TRUE(waitFor([&] { return flushed->done; }));
  ASSERT_EQ(batches().size(), 1);
  EXPECT_EQ(eventNames(batches().at(0).json()), (QStringList{"e3", "e4", "e5"}));
}

TEST_F(PostHogAnalyticsTest, AnEmptyKeyGivesNoAnalyticsAndNoRequestEver) {
  PostHogSettings s = settings();
  s.config.projectKey.clear();
  auto out = testing::start(PostHogAnalytics::start(s, std::make_shared<QtHttpClient>()));
  clock.flush();
  ASSERT_TRUE(out->done);
  ASSERT_TRUE(std::dynamic_pointer_cast<NoAnalytics>(*out->value));
  track(**out->value, QStringLiteral("ignored"), Json{{"a", 1}});
  // An hour of virtual time would fire any pending timer; the real wait after it gives a stray
  // request time to arrive.
  clock.advance(1h);
  QTest::qWait(50);
  EXPECT_TRUE(backend.requests().isEmpty());
  // Nothing is written to disk either, not even a queue file.
  EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(PostHogAnalyticsTest, ASetUpFailureGivesNoAnalyticsWithOneLine) {
  PostHogSettings s = settings(QStringLiteral("not an address"));
  auto out = testing::start(PostHogAnalytics::start(s, std::make_shared<QtHttpClient>()));
  clock.flush();
  ASSERT_TRUE(out->done);
  EXPECT_TRUE(std::dynamic_pointer_cast<NoAnalytics>(*out->value));
  // Comparing the whole log, not searching it, also proves that no other line was written.
  EXPECT_EQ(log.lines(),
            QStringList{"[analytics] setup failed, reporting nothing: the analytics host is not an http(s) address"});
}

TEST_F(PostHogAnalyticsTest, AFailingCallWritesOneLineAndCompletes) {
  auto analytics = start(settings());
  // An array stands where an object is required. The failure goes to the log, and the caller's
  // task completes without an error.
  auto out = testing::start(analytics->capture(QStringLiteral("bad"), Json::array({1})));
  clock.flush();
  EXPECT_TRUE(out->done);
  EXPECT_FALSE(out->error);
  EXPECT_EQ(log.lines(), QStringList{"[analytics] capture bad failed: properties must be a JSON object"});
  EXPECT_EQ(analytics->queuedCount(), 0);
}

TEST_F(PostHogAnalyticsTest, QuittingFlushesAtOnceWithinItsLimit) {
  backend.on("POST", QStringLiteral("/batch/"), BackendReply::json({{"status", 1}}));
  auto analytics = start(settings());
  track(*analytics, QStringLiteral("last_words"));
  auto flushed = testing::start(analytics->flush(2s));
  // The clock is not advanced here, so neither the batch delay nor the 2 s limit can have passed
  // when the flush completes.
  ASSERT_TRUE(waitFor([&] { return flushed->done; }));
  EXPECT_EQ(analytics->queuedCount(), 0);
  EXPECT_EQ(batches().size(), 1) << "sent without waiting for the batch delay";

  // A service that does not answer in time keeps the event for the next run.
  backend.on("POST", QStringLiteral("/batch/"), BackendReply::json({{"status", 1}}).headDelay(3s));
  track(*analytics, QStringLiteral("unsent"));
  auto late = testing::start(analytics->flush(2s));
  // The request has to be under way before the limit runs out; its reply is held back for 3 s,
  // longer than the 2 s allowed.
  ASSERT_TRUE(waitFor([&] { return batches().size() == 2; }));
  EXPECT_FALSE(late->done);
  clock.advance(2s);
  EXPECT_TRUE(late->done);
  // The backend has already received this event, but without an answer it stays queued.
  EXPECT_EQ(analytics->queuedCount(), 1);
  EXPECT_TRUE(log.contains(QStringLiteral("[analytics] 1 event(s) left for the next run")));
}

// A batch on its way when the app quits, or when the analytics object goes, must not run on past them:
// its request ends, nothing more is sent, and its events stay queued for the next run.
TEST_F(PostHogAnalyticsTest, NothingItSentIsLeftUnderWayAtQuitOrOnceItIsGone) {
  for (const bool quitting : {true, false}) {
    SCOPED_TRACE(quitting ? "the quit flush ends" : "the object goes");
    // A directory for each round, so the event saved in the first is not counted in the second.
    QTemporaryDir data;
    PostHogSettings s = settings(QStringLiteral("https://ingest.example"));
    s.dataDir = data.path();
    auto http = std::make_shared<FakeHttpClient>();
    http->on("POST", QStringLiteral("/batch/"), FakeHttpClient::Reply::never());
    auto started = testing::start(PostHogAnalytics::start(s, http));
    clock.flush();
    auto analytics = std::dynamic_pointer_cast<PostHogAnalytics>(*started->value);
    // The outcome holds a shared pointer too. Unless it is let go here, analytics.reset() further
    // down would not destroy the object.
    started->value.reset();
    ASSERT_TRUE(analytics);
    track(*analytics, QStringLiteral("last_words"));

    if (quitting) {
      // This call takes no limit of its own; the two clock steps pin it at 2 s, still pending at
      // 1.9 s and done at 2 s.
      auto quit = testing::start(analytics->flushForQuit());
      clock.advance(1900ms);
      EXPECT_FALSE(quit->done);
      EXPECT_EQ(http->inFlight(), 1);
      clock.advance(100ms);  // the quit limit passes with the batch unanswered
      EXPECT_TRUE(quit->done);
      EXPECT_EQ(http->inFlight(), 0) << "the unanswered request is ended, not left running";
      // Long enough for a batch delay or an early retry to fire if one were still scheduled.
      clock.advance(std::chrono::minutes(10));
      EXPECT_EQ(http->requestsTo("POST", QStringLiteral("/batch/")).size(), 1) << "nothing is sent after quitting";
      EXPECT_EQ(analytics->queuedCount(), 1);
    } else {
      // The limit is far off and the clock is only flushed, so what ends the request here is the
      // object going, not a timeout.
      auto flushing = testing::start(analytics->flush(std::chrono::minutes(1)));
      clock.flush();
      EXPECT_EQ(http->inFlight(), 1);
      std::weak_ptr<PostHogAnalytics> gone = analytics;
      // This drops the last owner outside the running flush, so the expired check below proves
      // that the flush does not keep the object alive.
      analytics.reset();
      clock.flush();
      EXPECT_TRUE(gone.expired());
      EXPECT_EQ(http->inFlight(), 0) << "the request goes with the object that sent it";
      // The one remaining reference is the test's own.
      EXPECT_EQ(http.use_count(), 1) << "and so does the transport";
    }

    auto answering = std::make_shared<FakeHttpClient>();
    answering->on("POST", QStringLiteral("/batch/"), FakeHttpClient::Reply::json({{"status", 1}}));
    // The same settings point at the same data directory. After the quit flush the old object
    // still exists at this point, so the event must have been saved without waiting for its
    // destruction.
    auto next = testing::start(PostHogAnalytics::start(s, answering));
    clock.flush();
    auto nextRun = std::dynamic_pointer_cast<PostHogAnalytics>(*next->value);
    ASSERT_TRUE(nextRun);
    EXPECT_EQ(nextRun->queuedCount(), 1) << "the next run still has the event";
  }
}

}  // namespace
}  // namespace vemba
