/*
 * Exercises the on-disk side of the pill artwork cache with a fake HTTP client, a temporary
 * directory and a clock that moves only when told to. Tests queue replies with serve, then fetch,
 * which starts the cache's task and steps the clock until it finishes. Building another cache over
 * the same directory stands in for a new run, while the shared client keeps counting requests
 * across those runs.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "features/foryou/data/pill_art_cache.h"
#include "support/fake_clock.h"
#include "support/fake_http_client.h"
#include "support/task_outcome.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;
using Reply = FakeHttpClient::Reply;

class PillArtDiskTest : public ::testing::Test {
protected:
  std::shared_ptr<PillArtCache> cache() {
    // Each call makes a new object over the same directory, so what an earlier one stored has to
    // come back through the files.
    return std::make_shared<PillArtCache>(http, QStringLiteral("https://api.test"), dir.path());
  }
  std::optional<QByteArray> fetch(const std::shared_ptr<PillArtCache>& c, const QString& path) {
    auto out = testing::start(c->bytes(path));
    // Gives the task at most 20 steps of 10 ms, 200 ms of fake time. One that needs longer fails
    // the check below instead of hanging the test.
    for (int i = 0; i < 20 && !out->done; ++i) clock.advance(10ms);
    EXPECT_TRUE(out->done);
    // The outcome wraps an optional in an optional. Flattening them makes a task without a result
    // look like one that returned no picture.
    return out->value.value_or(std::nullopt);
  }
  void serve(const QString& path, const QByteArray& bytes) {
    http->on("GET", path, Reply::text(200, bytes, "image/png"));
  }

  FakeClock clock;
  QTemporaryDir dir;
  std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
};

TEST_F(PillArtDiskTest, AFetchedPictureIsReadFromDiskByTheNextRunUntilAYearHasPassed) {
  serve(QStringLiteral("/v1/pill-art/a.png"), "png-a");
  EXPECT_EQ(fetch(cache(), QStringLiteral("/v1/pill-art/a.png")), QByteArray("png-a"));
  const auto first = http->requestsTo("GET", "/v1/pill-art/a.png");
  ASSERT_EQ(first.size(), 1);
  EXPECT_TRUE(headerValue(first[0].headers, "Authorization").isEmpty());  // public artwork, no sign-in

  clock.advance(std::chrono::hours(24 * 364));
  EXPECT_EQ(fetch(cache(), QStringLiteral("/v1/pill-art/a.png")), QByteArray("png-a"));  // a new run, from disk
  EXPECT_EQ(http->requestsTo("GET", "/v1/pill-art/a.png").size(), 1);

  // 364 + 2 days make 366 since the download. The read from disk at day 364 must not have renewed
  // the entry's age.
  clock.advance(std::chrono::hours(24 * 2));
  EXPECT_EQ(fetch(cache(), QStringLiteral("/v1/pill-art/a.png")), QByteArray("png-a"));  // too old: fetched again
  EXPECT_EQ(http->requestsTo("GET", "/v1/pill-art/a.png").size(), 2);
}

TEST_F(PillArtDiskTest, KeepsTheNewestTwoHundred) {
  auto c = cache();
  // 203 pictures are three over the limit, so p0, p1 and p2 go and p3 becomes the oldest one left.
  for (int i = 0; i < 203; ++i) {
    const QString path = QStringLiteral("/v1/pill-art/p%1.png").arg(i);
    serve(path, QByteArray("x") + QByteArray::number(i));
    fetch(c, path);
    // Gives each entry its own time, so which ones are newest is never a tie.
    clock.advance(1s);
  }
  const QStringList names = cache()->diskNames();
  EXPECT_EQ(names.size(), PillArtCache::kMaxDiskEntries);
  EXPECT_EQ(names.first(), QStringLiteral("p3.png"));
  EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/files/p0.png")));
  EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/files/p202.png")));
}

TEST_F(PillArtDiskTest, OnlyPlainNamesAreFetchedAndKeptAndOversizedRepliesAreNot) {
  // Covers parent steps, a lone dot, a nested path, a percent escape, another prefix, an empty
  // name and a leading dot.
  for (const char* path : {"/v1/pill-art/../secret", "/v1/pill-art/.", "/v1/pill-art/a/b.png", "/v1/pill-art/a%2Fb",
                           "/v1/other/a.png", "/v1/pill-art/", "/v1/pill-art/..png"}) {
    EXPECT_FALSE(PillArtCache::isPillArtPath(QString::fromLatin1(path))) << path;
    EXPECT_EQ(fetch(cache(), QString::fromLatin1(path)), std::nullopt) << path;
  }
  EXPECT_TRUE(PillArtCache::isPillArtPath(QStringLiteral("/v1/pill-art/Icon_1.v2-dark.svg")));
  // Refused paths must be turned away before a request is made, not after the reply.
  EXPECT_TRUE(http->requests().isEmpty());

  // One byte over the limit: the reply is dropped whole, neither returned nor written.
  serve(QStringLiteral("/v1/pill-art/big.png"), QByteArray(PillArtCache::kMaxFileBytes + 1, 'x'));
  EXPECT_EQ(fetch(cache(), QStringLiteral("/v1/pill-art/big.png")), std::nullopt);
  EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/files/big.png")));
}

TEST_F(PillArtDiskTest, AnUnreadableIndexKeepsNothingAndBreaksNothing) {
  QDir().mkpath(dir.path());
  QFile index(dir.path() + QStringLiteral("/index.json"));
  ASSERT_TRUE(index.open(QIODevice::WriteOnly));
  index.write("{not json");
  index.close();
  serve(QStringLiteral("/v1/pill-art/a.png"), "png-a");
  EXPECT_EQ(fetch(cache(), QStringLiteral("/v1/pill-art/a.png")), QByteArray("png-a"));
  // The fetch has replaced the broken index, so a new cache lists just that one picture.
  EXPECT_EQ(cache()->diskNames(), QStringList{QStringLiteral("a.png")});
}

}  // namespace
}  // namespace vemba
