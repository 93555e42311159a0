#include <gtest/gtest.h>

#include "conversations_fixture.h"
#include "features/conversations/presentation/thread_stall_notifier.h"

namespace vemba::conversations_test {
namespace {

// The live connection as the watchdog sees it, driven by the test.
class ScriptedSignals : public StallSignals {
public:
  bool up = true;
  int reconnects = 0;
  int taskRefreshes = 0;
  std::function<void()> connected;
  std::function<void()> pulse;

  bool connectionUp() const override { return up; }
  std::function<void()> onConnected(std::function<void()> callback) override {
    connected = std::move(callback);
    return [this] { connected = nullptr; };
  }
  std::function<void()> listenPulse(const QString&, std::function<void()> callback) override {
    pulse = std::move(callback);
    return [this] { pulse = nullptr; };
  }
  void reconnectNow() override { ++reconnects; }
  void refreshBrowserTaskSoon(const QString&) override { ++taskRefreshes; }
};

class ThreadStallTest : public ConversationsFixture {
protected:
  ThreadStallTest() : ThreadStallTest(std::make_shared<ScriptedSignals>()) {}
  explicit ThreadStallTest(std::shared_ptr<ScriptedSignals> s)
      : ConversationsFixture({stallSignalsProvider.overrideWithValue(s)}), live(s) {}

  // The hint's watch; the thread is working from its first refresh on.
  void watch() {
    scriptThread(conversationJson("working"));
    subscriptions.push_back(
        container.listen(threadStallProvider(QStringLiteral("c1")), [this](const bool& s) { stalled = s; }));
    clock.flush();
    startTime = clock.now();
    base = static_cast<int>(refreshTimes().size());
  }
  // Seconds after watch() at which each refresh of the thread was asked for.
  std::vector<qint64> refreshTimes() const {
    std::vector<qint64> times;
    const auto& all = http->requests();
    for (int i = 0; i < all.size(); ++i)
      if (all[i].method == "GET" && all[i].url.path() == QStringLiteral("/v1/conversations/c1"))
        times.push_back((http->requestTimes()[i].toMSecsSinceEpoch() - startTime.toMSecsSinceEpoch()) / 1000);
    return std::vector<qint64>(times.begin() + base, times.end());
  }
  void event() { live->pulse(); }

  std::shared_ptr<ScriptedSignals> live;
  bool stalled = false;
  int base = 0;
  QDateTime startTime;
};

TEST_F(ThreadStallTest, RefreshesAt20And120ThenEvery20WithoutAHintWhileConnected) {
  watch();
  clock.advance(165s);
  EXPECT_EQ(refreshTimes(), (std::vector<qint64>{20, 120, 140, 160}));
  EXPECT_FALSE(stalled);
  EXPECT_EQ(live->reconnects, 0);
  EXPECT_EQ(live->taskRefreshes, 4);
}

TEST_F(ThreadStallTest, EventsEveryTenSecondsNeverNudge) {
  watch();
  for (int i = 0; i < 30; ++i) {
    clock.advance(10s);
    event();
  }
  EXPECT_TRUE(refreshTimes().empty());
}

TEST_F(ThreadStallTest, TheHintShowsFromTheSecondFiringOnlyWhileTheConnectionIsDown) {
  live->up = false;
  watch();
  clock.advance(20s);
  EXPECT_EQ(live->reconnects, 1);  // the first nudge asks for a reconnect
  EXPECT_FALSE(stalled);
  clock.advance(99s);
  EXPECT_FALSE(stalled);
  clock.advance(1s);
  EXPECT_TRUE(stalled);
  EXPECT_EQ(live->reconnects, 1);
  // The connection coming back clears it; the next silent firing while down sets it again.
  live->up = true;
  live->connected();
  EXPECT_FALSE(stalled);
  live->up = false;
  clock.advance(20s);
  EXPECT_TRUE(stalled);
  // An event ends the silence: cleared, and the wait starts over at 20 s, then 100 s.
  event();
  EXPECT_FALSE(stalled);
  clock.advance(20s);
  EXPECT_FALSE(stalled);
  EXPECT_EQ(live->reconnects, 2);
  clock.advance(100s);
  EXPECT_TRUE(stalled);
  EXPECT_EQ(refreshTimes(), (std::vector<qint64>{20, 120, 140, 160, 260}));
}

TEST_F(ThreadStallTest, AThreadThatStopsWorkingCancelsTheWatch) {
  live->up = false;
  watch();
  clock.advance(120s);
  EXPECT_TRUE(stalled);
  container.read(threadProvider(QStringLiteral("c1")).notifier())
      ->applyEvent(ThreadEvent{QStringLiteral("conversation.updated"), QStringLiteral("c1"), conversationJson("idle")});
  EXPECT_FALSE(stalled);
  const auto before = refreshTimes().size();
  clock.advance(300s);
  EXPECT_EQ(refreshTimes().size(), before);
}

}  // namespace
}  // namespace vemba::conversations_test
