/*
 * Runs a size-limited download against a fake HTTP client. Success gives the whole body, a refusal
 * arrives as DownloadRefused with a message for the user, and transport trouble arrives as
 * TransportError. Tests register a reply, start the task and then move the fake clock, because
 * delayed chunks and time-outs come due only as it advances.
 */
#include <gtest/gtest.h>

#include "core/network/capped_download.h"
#include "core/network/download_refused.h"
#include "support/fake_clock.h"
#include "support/fake_http_client.h"
#include "support/task_outcome.h"

using namespace std::chrono_literals;

namespace vemba {
namespace {

using testing::start;
using Reply = FakeHttpClient::Reply;

class CappedDownloadTest : public ::testing::Test {
protected:
  QUrl file = QUrl(QStringLiteral("https://files.test/a.pdf"));
  FakeClock clock;
  std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
  // Has to stay below http, since members are initialised in declaration order and this one is
  // built from it.
  CappedDownload download{http};
};

// The two chunks make 4 + 4 = 8 bytes, exactly the limit given, so the limit itself is still
// allowed.
TEST_F(CappedDownloadTest, ReturnsTheBytesOfAPlainGet) {
  http->on("GET", "/a.pdf", Reply::stream(200, "application/pdf").chunk("0123").chunk("4567", 10ms));
  auto out = start(download(file, 8));
  clock.advance(1s);
  ASSERT_TRUE(out->value);
  EXPECT_EQ(*out->value, "01234567");
  const HttpRequest& request = http->lastRequest();
  EXPECT_EQ(request.method, "GET");
  EXPECT_TRUE(headerValue(request.headers, "authorization").isEmpty());
  EXPECT_TRUE(headerValue(request.headers, "x-vemba-caps").isEmpty());
}

TEST_F(CappedDownloadTest, RefusesByStatusDeclaredLengthAndArrivingBytes) {
  struct Case {
    const char* name;
    Reply reply;
    const char* message;
  };
  // The limit is 20 bytes. The first reply is refused for the 30 it declares; the last declares
  // nothing and goes over only with its second chunk, 15 + 15 = 30, which gives the other message.
  const Case cases[] = {
      {"declares 30 of 20",
       Reply::stream(200, "application/pdf").header("Content-Length", "30").chunk(QByteArray(30, 'x')),
       "Couldn't open this file"},
      {"not found", Reply::stream(404, "text/plain").chunk("missing"), "Couldn't open this file"},
      {"declares nothing, streams 30",
       Reply::stream(200, "application/pdf").chunk(QByteArray(15, 'x')).chunk(QByteArray(15, 'y')).holdOpen(),
       "Too large to open here"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    http->on("GET", "/a.pdf", c.reply);
    auto out = start(download(file, 20));
    clock.advance(1s);
    // The last reply is held open and would not end by itself, so being done here means that the
    // download gave up on it.
    ASSERT_TRUE(out->done);
    const auto* e = out->errorAs<DownloadRefused>();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->message(), QString::fromUtf8(c.message));
    // The body is not read any further.
    EXPECT_EQ(http->openStreams(), 0);
  }
}

// The only chunk comes at the start and then nothing follows: at 4999 ms the read still waits, and
// at 5000 ms it fails and lets go of the stream.
TEST_F(CappedDownloadTest, APauseLongerThanTheTimeOutEndsTheRead) {
  http->on("GET", "/a.pdf", Reply::stream(200, "application/pdf").chunk("0123").holdOpen());
  auto out = start(download(file, 100, 5s));
  clock.advance(4999ms);
  EXPECT_FALSE(out->done);
  EXPECT_EQ(http->openStreams(), 1);
  clock.advance(1ms);
  ASSERT_TRUE(out->done);
  const auto* e = out->errorAs<TransportError>();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->kind(), TransportErrorKind::timeout);
  EXPECT_EQ(http->openStreams(), 0);
}

// A body that breaks midway keeps its own error kind and does not return the bytes read so far. A
// server that never answers shows that the time-out also covers the wait for the response itself.
TEST_F(CappedDownloadTest, ABrokenBodyPassesItsFailureOn) {
  http->on("GET", "/a.pdf", Reply::stream(200, "application/pdf").chunk("01").failBody(TransportErrorKind::other));
  http->on("GET", "/slow.pdf", Reply::never());
  auto broken = start(download(file, 100));
  auto slow = start(download(QUrl(QStringLiteral("https://files.test/slow.pdf")), 100, 2s));
  clock.advance(2s);
  ASSERT_TRUE(broken->errorAs<TransportError>());
  EXPECT_EQ(broken->errorAs<TransportError>()->kind(), TransportErrorKind::other);
  ASSERT_TRUE(slow->errorAs<TransportError>());
  EXPECT_EQ(slow->errorAs<TransportError>()->kind(), TransportErrorKind::timeout);
}

}  // namespace
}  // namespace vemba
