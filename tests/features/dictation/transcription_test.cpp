/*
 * Tests the upload of a recording for transcription in two settings. The first sends it through
 * the real HTTP transport to a local server and checks the request, the retry after a 401 and how
 * replies turn into text or exceptions. The second puts a fake HTTP client and a virtual clock
 * underneath, so that limits of a minute can be tried without waiting. Both build the data source
 * on an API client with scripted tokens, and both count the requests to show when nothing is
 * repeated.
 */
#include <gtest/gtest.h>

#include "core/network/api_exception.h"
#include "core/network/network_exception.h"
#include "core/network/qt_http_client.h"
#include "features/dictation/data/transcription_remote_data_source.h"
#include "support/fake_backend.h"
#include "support/fake_clock.h"
#include "support/fake_http_client.h"
#include "support/run_task.h"
#include "support/scripted_tokens.h"
#include "support/task_outcome.h"

using namespace std::chrono_literals;

namespace vemba {
namespace {

// Against a real server on 127.0.0.1 through the real transport.
class TranscriptionBackendTest : public ::testing::Test {
protected:
  TranscriptionBackendTest() {
    // Counts the session rejections that the client reports, so a test can show that a 401 on this
    // route reports none.
    auto api = std::make_shared<ApiClient>([this](SessionRejection) { ++rejections; },
                                           backend.url(QStringLiteral("")).toString(), tokens,
                                           std::make_shared<QtHttpClient>());
    transcriber = std::make_shared<TranscriptionRemoteDataSource>(api);
  }
  QString transcribe() {
    // The length is given because the data begins with a zero byte: without it QByteArray would
    // measure up to that byte and hold nothing.
    return runTask(transcriber->transcribe(QByteArray("\x00\x01m4a", 5), QStringLiteral("audio/mp4")));
  }
  QList<BackendRequest> posts() const { return backend.requestsTo("POST", QStringLiteral("/v1/transcribe")); }

  FakeBackend backend;
  std::shared_ptr<ScriptedTokens> tokens = std::make_shared<ScriptedTokens>();
  std::shared_ptr<TranscriptionRemoteDataSource> transcriber;
  int rejections = 0;
};

TEST_F(TranscriptionBackendTest, PostsTheRawAudioWithTheTokenAndReadsTheText) {
  backend.on("POST", QStringLiteral("/v1/transcribe"), BackendReply::json({{"text", "  hello  "}}));
  EXPECT_EQ(transcribe(), QStringLiteral("hello"));
  const QList<BackendRequest> sent = posts();
  ASSERT_EQ(sent.size(), 1);
  const BackendRequest& r = sent[0];
  EXPECT_EQ(r.query.queryItemValue(QStringLiteral("language")), QStringLiteral("en"));
  EXPECT_EQ(r.body, QByteArray("\x00\x01m4a", 5));
  EXPECT_EQ(r.header("content-type"), QByteArray("audio/mp4"));
  EXPECT_EQ(r.header("accept"), QByteArray("application/json"));
  EXPECT_EQ(r.header("authorization"), QByteArray("Bearer t1"));
  EXPECT_TRUE(r.header("x-vemba-caps").isEmpty());
}

TEST_F(TranscriptionBackendTest, OneRetryOn401WithAFreshTokenAndNoReportOfTheSession) {
  // The replies are handed out in order, so the first try meets the 401 and the second, with t2,
  // gets the text.
  backend.on("POST", QStringLiteral("/v1/transcribe"),
             QList<BackendReply>{BackendReply::status(401), BackendReply::json({{"text", "again"}})});
  EXPECT_EQ(transcribe(), QStringLiteral("again"));
  ASSERT_EQ(posts().size(), 2);
  EXPECT_EQ(posts()[1].header("authorization"), QByteArray("Bearer t2"));

  // Refreshing now yields the token that was just refused, so the request is not sent again: the
  // total grows from two posts to three and no further.
  tokens->token = QStringLiteral("same");
  tokens->refreshed = QStringLiteral("same");
  backend.on("POST", QStringLiteral("/v1/transcribe"), BackendReply::status(401));
  try {
    transcribe();
    FAIL() << "no error";
  } catch (const ApiException& e) {
    EXPECT_EQ(e.statusCode(), 401);
    EXPECT_EQ(e.message(), QStringLiteral("Your session has expired. Sign in again."));
  }
  EXPECT_EQ(posts().size(), 3);  // the same token again is not worth a second try
  EXPECT_EQ(rejections, 0);
}

TEST_F(TranscriptionBackendTest, ErrorRepliesAreReadWithTheirOwnTexts) {
  struct Case {
    int status;
    QByteArray body;
    QString message;
    std::optional<QString> code;
  };
  // A reply without a usable message falls back to a text of the client's own. Blank counts as
  // missing, as in the 400 row, which still keeps its code. The two wrong types differ: a numeric
  // code in the 429 row discards the message along with it, while a numeric message in the 404 row
  // leaves the code in place.
  const Case cases[] = {
      {503, "", QStringLiteral("Voice isn't set up on this server yet."), std::nullopt},
      {413, "{}", QStringLiteral("That recording is too long. Try a shorter one."), std::nullopt},
      {400, R"({"error":{"code":"no_audio","message":"  "}})", QStringLiteral("No audio was sent."),
       QStringLiteral("no_audio")},
      {422, R"({"error":{"code":"x","message":"Too quiet"}})", QStringLiteral("Too quiet"), QStringLiteral("x")},
      {429, R"({"error":{"code":7,"message":"dropped"}})",
       QStringLiteral("Too many requests. Wait a moment and try again."), std::nullopt},
      {404, R"({"error":{"code":"gone","message":5}})", QStringLiteral("Request failed (404)."),
       QStringLiteral("gone")},
      {500, "oops", QStringLiteral("Vemba is having trouble right now. Try again shortly."), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    backend.on("POST", QStringLiteral("/v1/transcribe"), BackendReply::text(c.status, c.body, "application/json"));
    // Earlier cases have left their posts in the back-end, so the check below compares with this
    // count.
    const qsizetype before = posts().size();
    try {
      transcribe();
      // FAIL would leave the whole test here; this way the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const ApiException& e) {
      EXPECT_EQ(e.statusCode(), c.status);
      EXPECT_EQ(e.message(), c.message);
      EXPECT_EQ(e.code(), c.code);
    }
    EXPECT_EQ(posts().size(), before + 1);  // 5xx are not repeated
  }
}

TEST_F(TranscriptionBackendTest, OddSuccessBodies) {
  // A text of the wrong type reads as an empty transcript, while a body that is not JSON is an
  // error even with status 200.
  backend.on("POST", QStringLiteral("/v1/transcribe"), BackendReply::json({{"text", 42}}));
  EXPECT_EQ(transcribe(), QString());
  backend.on("POST", QStringLiteral("/v1/transcribe"), BackendReply::text(200, "not json"));
  try {
    transcribe();
    FAIL() << "no error";
  } catch (const ApiException& e) {
    EXPECT_EQ(e.message(), QStringLiteral("The server sent an unreadable reply."));
  }
}

// The time limits, on virtual time.
class TranscriptionLimitsTest : public ::testing::Test {
protected:
  QCoro::Task<QString> transcribe() {
    auto api = std::make_shared<ApiClient>(nullptr, QStringLiteral("https://api.test"),
                                           std::make_shared<ScriptedTokens>(), http);
    return TranscriptionRemoteDataSource(api).transcribe(QByteArray("abc"), QStringLiteral("audio/mp4"));
  }
  FakeClock clock;
  std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
};

TEST_F(TranscriptionLimitsTest, SixtySecondsForTheHeadAndSixtyMoreForTheBody) {
  // The head takes 59s and the body another 59s. That makes 118s, more than 60s together but
  // within the limit for each part, so the upload succeeds.
  http->on("POST", "/v1/transcribe", FakeHttpClient::Reply::json({{"text", "slow"}}).delay(59s).bodyDelay(59s));
  auto slow = testing::start(transcribe());
  clock.advance(118s);
  ASSERT_TRUE(slow->done);
  EXPECT_EQ(*slow->value, QStringLiteral("slow"));

  http->on("POST", "/v1/transcribe", FakeHttpClient::Reply::never());
  auto silent = testing::start(transcribe());
  clock.advance(59s);
  EXPECT_FALSE(silent->done);
  clock.advance(1s);
  ASSERT_TRUE(silent->done);
  const auto* error = silent->errorAs<NetworkException>();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message(), QStringLiteral("That didn't send. Check your connection and try again."));
  // One request comes from the slow upload and one from the silent one.
  EXPECT_EQ(http->requestsTo("POST", "/v1/transcribe").size(), 2);  // no repeat after the time-out
}

TEST_F(TranscriptionLimitsTest, ARefusedConnectionIsNotRepeated) {
  http->on("POST", "/v1/transcribe", FakeHttpClient::Reply::fail(TransportErrorKind::connectionRefused));
  auto out = testing::start(transcribe());
  // Ten seconds leave room for a delayed second try to show up in the count.
  clock.advance(10s);
  ASSERT_TRUE(out->errorAs<NetworkException>());
  EXPECT_EQ(http->requestsTo("POST", "/v1/transcribe").size(), 1);
}

}  // namespace
}  // namespace vemba
