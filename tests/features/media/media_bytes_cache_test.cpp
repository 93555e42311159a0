#include <gtest/gtest.h>

#include <QHash>

#include "core/async/completer.h"
#include "features/media/data/media_bytes_cache.h"
#include "support/task_outcome.h"
#include "support/turns.h"

namespace vemba {
namespace {

// A loader whose downloads the test finishes by hand.
struct HeldLoader {
  QHash<QString, QList<Completer<QByteArray>>> pending;
  QStringList asked;

  MediaBytesCache::Loader loader() {
    return [this](QString id) -> QCoro::Task<QByteArray> {
      asked << id;
      Completer<QByteArray> done;
      pending[id] << done;
      Future<QByteArray> waiting = done.future();
      co_return co_await waiting;
    };
  }
  void finish(const QString& id, QByteArray bytes) { pending[id].takeFirst().complete(std::move(bytes)); }
  void fail(const QString& id) { pending[id].takeFirst().completeError(std::runtime_error("gone")); }
};

TEST(MediaBytesCache, LookupsWhileLoadingShareOneDownload) {
  HeldLoader held;
  MediaBytesCache cache(held.loader());
  auto first = testing::start(cache.get("m1").task());
  auto second = testing::start(cache.get("m1").task());
  test::endTurn();
  EXPECT_EQ(held.asked, QStringList{"m1"});
  EXPECT_EQ(cache.peek("m1"), std::nullopt);
  held.finish("m1", "bytes");
  test::endTurn();
  EXPECT_EQ(first->value, QByteArray("bytes"));
  EXPECT_EQ(second->value, QByteArray("bytes"));
  EXPECT_EQ(cache.peek("m1"), QByteArray("bytes"));
}

TEST(MediaBytesCache, AFailedDownloadForgetsOnlyItsOwnEntry) {
  HeldLoader held;
  MediaBytesCache cache(held.loader());
  auto failed = testing::start(cache.get("m1").task());
  test::endTurn();
  held.fail("m1");
  test::endTurn();
  EXPECT_TRUE(failed->error);
  auto again = testing::start(cache.get("m1").task());  // starts afresh
  test::endTurn();
  EXPECT_EQ(held.asked, (QStringList{"m1", "m1"}));

  // An upload put the bytes while an older download was still out: its failure leaves them.
  auto stale = testing::start(cache.get("m2").task());
  test::endTurn();
  cache.put("m2", "uploaded");
  held.fail("m2");
  test::endTurn();
  EXPECT_EQ(cache.peek("m2"), QByteArray("uploaded"));
}

TEST(MediaBytesCache, KeepsTheThirtyTwoMostRecentlyUsed) {
  HeldLoader held;
  MediaBytesCache cache(held.loader());
  for (int i = 0; i < 32; ++i) cache.put(QStringLiteral("m%1").arg(i), "b");
  // A use moves m0 to the newest end; peek does not, so m1 is the oldest now.
  auto use = testing::start(cache.get("m0").task());
  EXPECT_EQ(cache.peek("m1"), QByteArray("b"));
  cache.put("m32", "b");
  EXPECT_EQ(cache.size(), 32);
  EXPECT_EQ(cache.peek("m1"), std::nullopt);
  EXPECT_EQ(cache.peek("m0"), QByteArray("b"));
  // The 33rd different picture pushed the first one out: showing it downloads again.
  auto shown = testing::start(cache.get("m1").task());
  test::endTurn();
  EXPECT_EQ(held.asked, QStringList{"m1"});
}

}  // namespace
}  // namespace vemba
