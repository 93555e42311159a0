/*
 * Tests the way a frame picture travels from the server to the disk: an authorised fetch, a cache
 * store per key, and the registry that opens and empties such stores. The fetch tests use a real
 * local server, while the store tests count the pictures served by a fake client, so a cache hit
 * shows as a count that does not move. Stores built over the same temporary folder stand for
 * restarts of the app. The last test ties the store to the signed-in user and checks that a change
 * of user removes the old folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include "core/network/api_providers.h"
#include "core/network/http_client.h"
#include "features/auth/domain/auth_providers.h"
#include "features/browser/data/frame_file_service.h"
#include "features/browser/data/frame_stores.h"
#include "features/browser/presentation/frame_providers.h"
#include "support/browser_backend.h"
#include "support/fake_backend.h"
#include "features/browser/wait_until.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "support/scripted_tokens.h"
#include "support/signed_in_container.h"

namespace vemba {
namespace {

using test::waitUntil;

// Pulls chunks until next() yields no value, which marks the end of the body. It must not be used
// on a body that never ends.
QByteArray readAll(HttpStream& stream) {
  QByteArray body;
  while (const std::optional<QByteArray> chunk = runTask(stream.next())) body += *chunk;
  return body;
}

// The authorised fetch against a real server on 127.0.0.1 that takes only the token "t2".
TEST(AuthedFrameFetch, RetriesOnceOnlyWithAnotherToken) {
  FakeBackend server;
  BrowserFrames frames;
  frames.add(QStringLiteral("f1"), BrowserFrames::Picture::webp);
  frames.add(QStringLiteral("f2"));
  frames.acceptOnly("Bearer t2");
  frames.serveOn(server);
  FakeBackend other;
  other.on("GET", "/f", BackendReply::text(200, "x"));
  struct Case {
    const char* name;
    std::optional<QString> token, refreshed;
    bool fail;
    int status, requests;
    QByteArray lastAuthorization;
  };
  // The server takes t2 alone. In the first case t1 is refused and the refresh gives t1 again, so
  // a second request would be pointless and the count stays 1. In the second the refresh gives t2,
  // so the request is repeated once and ends in 200.
  const std::vector<Case> cases{
      {"a refresh with the same token gives the 401 without a second request", "t1", "t1", false, 401, 1, "Bearer t1"},
      {"a fresh token is sent once more", "t1", "t2", false, 200, 2, "Bearer t2"},
      {"a token source that fails sends no token", "t1", "t2", true, 401, 1, ""},
      {"no token, no retry", std::nullopt, "t2", false, 401, 1, ""},
  };
  auto http = std::shared_ptr<HttpClient>(HttpClient::create());
  for (const Case& c : cases) {
    auto tokens = std::make_shared<ScriptedTokens>();
    tokens->token = c.token;
    tokens->refreshed = c.refreshed;
    tokens->fail = c.fail;
    AuthedFrameFileService files(http, tokens, server.url(), 10);
    // The server's request log runs on through the cases, so each case counts from where the log
    // stood before it.
    const qsizetype before = server.requests().size();
    FrameFetch fetch = runTask(files.get(server.url(QStringLiteral("/v1/browser/frames/f1?w=800")).toString(), {}));
    EXPECT_EQ(fetch.reply->status(), c.status) << c.name;
    readAll(*fetch.reply);
    EXPECT_EQ(server.requests().size() - before, c.requests) << c.name;
    EXPECT_EQ(server.requests().last().header("Authorization"), c.lastAuthorization) << c.name;
    EXPECT_EQ(server.requests().last().header("Accept"), "image/webp,image/jpeg,image/*") << c.name;
  }
  // The second reply counts even when it is a 401 again.
  frames.acceptOnly("Bearer none");
  auto tokens = std::make_shared<ScriptedTokens>();
  AuthedFrameFileService files(http, tokens, server.url(), 10);
  FrameFetch again = runTask(files.get(server.url(QStringLiteral("/v1/browser/frames/f2")).toString(), {}));
  EXPECT_EQ(again.reply->status(), 401);
  // One forced refresh for the one call shows that a second 401 does not start another round.
  EXPECT_EQ(tokens->forcedCalls, 1);
  // The token goes to the API's origin only.
  FrameFetch elsewhere = runTask(files.get(other.url(QStringLiteral("/f")).toString(), {}));
  // The other server has an origin of its own, so its request has to arrive without an
  // Authorization header although a token source is at hand.
  readAll(*elsewhere.reply);
  EXPECT_EQ(other.requests().last().header("Authorization"), "");
}

// A picture whose body never ends is given up once it passes the largest frame, not waited for.
TEST(AuthedFrameFetch, APictureThatNeverEndsFailsAtTheSizeCap) {
  FakeBackend server;
  BrowserFrames frames;
  frames.add(QStringLiteral("endless"), BrowserFrames::Picture::endless);
  frames.add(QStringLiteral("f1"));
  frames.serveOn(server);
  QTemporaryDir dir;
  auto files = std::make_shared<AuthedFrameFileService>(std::shared_ptr<HttpClient>(HttpClient::create()),
                                                        std::make_shared<ScriptedTokens>(), server.url(), 10);
  VembaFrameCacheManager::Settings small;
  // A cap of 1 MiB lets the endless picture reach the limit quickly, and it still leaves room for
  // the ordinary frame fetched afterwards.
  small.maxBytes = 1024 * 1024;
  auto store = std::make_shared<VembaFrameCacheManager>(QStringLiteral("k"), dir.path(), files, small);
  EXPECT_ANY_THROW(runTask(store->bytes(server.url(QStringLiteral("/v1/browser/frames/endless")).toString())));
  const QImage picture = QImage::fromData(runTask(store->bytes(server.url(QStringLiteral("/v1/browser/frames/f1?w=400")).toString())));
  EXPECT_EQ(picture.width(), 400) << "the next frame still comes, a real picture at the width asked";
}

class FrameStoreTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The two failing paths return before the counter is raised, so served counts just the good
    // pictures. The body names the path, which lets a test see that the right frame came back.
    http->on("GET", "/v1/browser/frames/*", [this](const HttpRequest& r) {
      if (r.url.path().endsWith(u"/missing")) return FakeHttpClient::Reply::status(404);
      if (r.url.path().endsWith(u"/huge"))
        return FakeHttpClient::Reply::text(200, QByteArray(64, 'x')).header("Content-Length", "999999999");
      ++served;
      return FakeHttpClient::Reply::text(200, "bytes of " + r.url.path().toUtf8(), "image/jpeg");
    });
  }

  std::shared_ptr<FrameFileService> files() {
    return std::make_shared<AuthedFrameFileService>(http, std::make_shared<ScriptedTokens>(), QUrl(kBase), 10);
  }
  // Every call makes a new manager over the same folder with a new file service, so nothing kept
  // in memory passes from one to the next. A different key gets a folder of its own.
  std::shared_ptr<VembaFrameCacheManager> store(const QString& key = QStringLiteral("k")) {
    return std::make_shared<VembaFrameCacheManager>(key, dir.path(), files());
  }
  static QString address(int i) { return QString::fromLatin1(kBase) + QStringLiteral("/v1/browser/frames/f") + QString::number(i); }
  int filesIn(const QString& key) const { return static_cast<int>(QDir(dir.path() + u'/' + key).entryList(QDir::Files).size()); }

  static constexpr const char* kBase = "https://api.test";
  FakeClock clock;
  QTemporaryDir dir;
  std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
  int served = 0;
};

TEST_F(FrameStoreTest, KeepsFramesAcrossRestartsUntilStale) {
  auto first = store();
  EXPECT_EQ(runTask(first->bytes(address(1))), QByteArray("bytes of /v1/browser/frames/f1"));
  EXPECT_EQ(runTask(store()->bytes(address(1))), QByteArray("bytes of /v1/browser/frames/f1"));
  EXPECT_EQ(served, 1) << "a new store over the same folder reads the kept file";
  // In Qt's permission bits 0x0070 is the group and 0x0007 everyone else, so the mask checks that
  // neither has any access.
  EXPECT_EQ(QFileInfo(dir.path() + QStringLiteral("/k")).permissions() & 0x0077, 0) << "the folder is the user's alone";
  // One hour past seven days, on the fake clock, so the entry is certainly too old.
  clock.advance(std::chrono::hours(24 * 7 + 1));
  runTask(store()->bytes(address(1)));
  EXPECT_EQ(served, 2) << "stale after seven days";

  for (const char* name : {"missing", "huge"}) {
    EXPECT_ANY_THROW(runTask(first->bytes(QString::fromLatin1(kBase) + QStringLiteral("/v1/browser/frames/") + name))) << name;
  }
}

TEST_F(FrameStoreTest, HoldsAtMostFourHundredFrames) {
  auto manager = store();
  // All 1000 addresses differ, so each one is a download and the store has to drop older frames
  // along the way.
  for (int i = 0; i < 1000; ++i) runTask(manager->bytes(address(i)));
  EXPECT_EQ(manager->objectCount(), 400);
  EXPECT_EQ(filesIn(QStringLiteral("k")), 401) << "400 frames and the index";
  // A new store reads its count from disk, which shows that the index was cut down too and not
  // just the list in memory.
  EXPECT_EQ(store()->objectCount(), 400);
  runTask(manager->bytes(address(999)));
  EXPECT_EQ(served, 1000) << "the newest are the ones kept";
}

// The factory keeps every file service it is handed, so the test can call the one given to a store
// that is opened just to be emptied.
TEST_F(FrameStoreTest, EmptyingChainsPerKeyAndNeverDownloads) {
  int built = 0;
  std::vector<std::shared_ptr<FrameFileService>> given;
  FrameStores stores([&](const QString& key, std::shared_ptr<FrameFileService> service) {
    ++built;
    given.push_back(service);
    return std::make_shared<VembaFrameCacheManager>(key, dir.path(), service);
  });
  Future<> first = stores.empty(QStringLiteral("none"));
  Future<> second = stores.empty(QStringLiteral("none"));
  EXPECT_EQ(built, 1) << "the second emptying is the pending first one";
  try {
    // The call has to throw. The failure below it is reached only if a fetch goes through.
    runTask(given[0]->get(address(1), {}));
    ADD_FAILURE() << "a store being emptied fetched";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "a store being emptied fetches nothing");
  }
  // The futures are parameters and not captures, because a coroutine keeps its parameters in its
  // own frame while captures live in the lambda object.
  auto awaitBoth = [](Future<> a, Future<> b) -> QCoro::Task<> {
    co_await a;
    co_await b;
  };
  runTask(awaitBoth(first, second));

  // Opening a key while its emptying runs leaves a working store.
  auto open = stores.open(QStringLiteral("k"), files());
  runTask(open->bytes(address(1)));
  Future<> emptied = stores.empty(QStringLiteral("k"));
  // The emptying has been started but not yet awaited, so this open overlaps with it. The new
  // store must not lose its folder or its files to the older task.
  auto reopened = stores.open(QStringLiteral("k"), files());
  runTask([](Future<> f) -> QCoro::Task<> { co_await f; }(emptied));
  EXPECT_EQ(runTask(reopened->bytes(address(2))), QByteArray("bytes of /v1/browser/frames/f2"));
  // A separate store finds f2 on disk without a download. The two pictures served are f1 before
  // the emptying and f2 after it.
  EXPECT_EQ(runTask(store()->bytes(address(2))), QByteArray("bytes of /v1/browser/frames/f2"));
  EXPECT_EQ(served, 2) << "the reopened store kept its frame on disk";
}

TEST(FrameCacheEntry, AChangeOfUserEmptiesTheStoreItOpened) {
  FakeClock clock;
  QTemporaryDir dir;
  test::SignedInServices services;
  services.http->on("GET", "/v1/browser/frames/*", FakeHttpClient::Reply::text(200, "img", "image/png"));
  Container container(services.overrides({frameCacheFolderProvider.overrideWithValue(dir.path())}));
  auto manager = container.read(frameCacheManagerProvider);
  EXPECT_EQ(manager->key(), VembaFrameCacheManager::keyFor(QStringLiteral("u1")));
  // The 13 characters are the prefix "vemba_frames_", and 16 more stand for the user, so the plain
  // id u1 is not what names the folder.
  EXPECT_EQ(manager->key().size(), 13 + 16);
  EXPECT_EQ(VembaFrameCacheManager::keyFor(QString()), QStringLiteral("vemba_frames_signed_out"));
  runTask(manager->bytes(QStringLiteral("https://api.test/v1/browser/frames/f1")));
  EXPECT_EQ(services.http->requests().last().header("Authorization"), "Bearer " + services.auth->token->toUtf8());
  EXPECT_TRUE(QDir(manager->folder()).exists());
  services.auth->signInAs(QStringLiteral("u2"));
  // Reads the provider again so that it is built for u2. The manager variable still points to the
  // store of u1, whose folder is checked next.
  container.read(frameCacheManagerProvider);
  clock.flush();
  // The folder goes in work that may need the real event loop, so flushing the fake clock alone
  // may not be enough.
  waitUntil([&] { return !QDir(manager->folder()).exists(); });
  EXPECT_FALSE(QDir(manager->folder()).exists());
}

}  // namespace
}  // namespace vemba
