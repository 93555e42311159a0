#include <QCoreApplication>
#include <QDBusConnection>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include "core/platform/system_prompts.h"
#include "features/location/data/platform_device_location.h"
#include "support/fake_clock.h"
#include "support/nmea_feed.h"
#include "support/require_peer.h"
#include "support/task_outcome.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;

// Qt's NMEA plugin reading the feed: each request of the device location makes a source of its own, so
// each attempt is a connection of its own.
PositionSourceChoice sourceOf(const test::NmeaFeed& feed) {
  return {QStringLiteral("nmea"), {{QStringLiteral("nmea.source"), feed.address()}}};
}

bool waitForPeers(test::NmeaFeed& feed, qsizetype count) {
  return QTest::qWaitFor([&] { return feed.peers.size() >= count; }, 10000);
}

// A prompt of another part of the app, open until `closed` completes.
QCoro::Task<int> otherPrompt(Completer<void> closed) {
  const std::function<QCoro::Task<int>()> prompt = [closed]() -> QCoro::Task<int> {
    Future<void> answered = closed.future();
    co_await answered;
    co_return 1;
  };
  return SystemPrompts::one<int>(prompt);
}

template <class T>
bool waitDone(const std::shared_ptr<testing::Outcome<T>>& out) {
  return QTest::qWaitFor([&] { return out->done; }, 10000);
}

struct PlatformDeviceLocationTest : ::testing::Test {
  FakeClock clock;
  test::NmeaFeed feed;
  PlatformDeviceLocation device{sourceOf(feed)};
};

TEST_F(PlatformDeviceLocationTest, TheFirstFixWaitsForEarlierPromptsAndLaterOnesDoNot) {
  auto before = testing::start(device.access());
  ASSERT_TRUE(waitDone(before));
  EXPECT_EQ(before->value, LocationAccess::undecided);

  Completer<void> open;
  testing::start(otherPrompt(open));
  auto first = testing::start(device.current());
  for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
  // Not asked yet: no attempt has started its time limit.
  EXPECT_EQ(clock.pendingTimers(), 0);
  open.complete();
  ASSERT_TRUE(waitForPeers(feed, 1));
  feed.sendFix(0);
  ASSERT_TRUE(waitDone(first));
  ASSERT_TRUE(first->value);
  EXPECT_NEAR(first->value->lat, 12.9716, 1e-6);
  EXPECT_NEAR(first->value->lng, 77.6412, 1e-6);

  auto after = testing::start(device.access());
  ASSERT_TRUE(waitDone(after));
  EXPECT_EQ(after->value, LocationAccess::granted);

  // Granted, a request no longer queues behind the desktop's prompts.
  Completer<void> stillOpen;
  testing::start(otherPrompt(stillOpen));
  auto second = testing::start(device.current());
  ASSERT_TRUE(waitForPeers(feed, 2));
  feed.sendFix(1);
  ASSERT_TRUE(waitDone(second));
  EXPECT_TRUE(second->value);
  stillOpen.complete();
}

TEST_F(PlatformDeviceLocationTest, ASilentSourceGetsOneMoreAttemptBeforeTheRequestFails) {
  for (const bool secondAnswers : {true, false}) {
    PlatformDeviceLocation fresh{sourceOf(feed)};
    feed.peers.clear();
    auto out = testing::start(fresh.current());
    ASSERT_TRUE(waitForPeers(feed, 1));
    clock.advance(PlatformDeviceLocation::kAttemptLimit);
    ASSERT_TRUE(waitForPeers(feed, 2)) << secondAnswers;
    // The first attempt's source is gone with its connection.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !feed.peers[0] || feed.peers[0]->state() != QTcpSocket::ConnectedState; },
                                10000));
    EXPECT_FALSE(out->done);
    if (secondAnswers)
      feed.sendFix(1);
    else
      clock.advance(PlatformDeviceLocation::kAttemptLimit);
    ASSERT_TRUE(waitDone(out)) << secondAnswers;
    EXPECT_EQ(bool(out->value), secondAnswers);
    if (!secondAnswers) {
      EXPECT_TRUE(out->errorAs<std::runtime_error>());
      EXPECT_FALSE(out->errorAs<LocationDenied>());
    }
    EXPECT_EQ(feed.peers.size(), 2) << secondAnswers;
  }
}

// A system bus of the test's own, set before anything in the program talks to the system bus.
struct SystemBus {
  static SystemBus* shared() {
    static SystemBus* const bus = [] {
      auto* started = new SystemBus;
      if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) return started;
      started->daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                            QStringLiteral("--print-address=1")});
      if (!started->daemon.waitForReadyRead(10000)) return started;
      started->address = QString::fromLatin1(started->daemon.readLine().trimmed());
      qputenv("DBUS_SYSTEM_BUS_ADDRESS", started->address.toLatin1());
      return started;
    }();
    return bus;
  }
  ~SystemBus() = delete;  // lives as long as the program: the system bus connection is made once

  QProcess daemon;
  QString address;
};

TEST_F(PlatformDeviceLocationTest, WithoutGeoClueOnTheSystemBusLocationIsOff) {
  SystemBus* bus = SystemBus::shared();
  REQUIRE_PEER(!bus->address.isEmpty(), QStringLiteral("dbus-daemon did not start (run scripts/setup)"));
  PlatformDeviceLocation geoclue;
  auto access = testing::start(geoclue.access());
  ASSERT_TRUE(waitDone(access));
  EXPECT_EQ(access->value, LocationAccess::off);
  auto fix = testing::start(geoclue.current());
  ASSERT_TRUE(waitDone(fix));
  ASSERT_TRUE(fix->errorAs<LocationDenied>());
  EXPECT_EQ(fix->errorAs<LocationDenied>()->access(), LocationAccess::off);

  // A service under GeoClue's name that gives this app no client: the desktop refused.
  QDBusConnection service = QDBusConnection::connectToBus(bus->address, QStringLiteral("refusing-geoclue"));
  ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.GeoClue2")));
  const auto leave = qScopeGuard([] { QDBusConnection::disconnectFromBus(QStringLiteral("refusing-geoclue")); });
  auto asked = testing::start(geoclue.access());
  ASSERT_TRUE(waitDone(asked));
  EXPECT_EQ(asked->value, LocationAccess::undecided);
  auto refused = testing::start(geoclue.current());
  ASSERT_TRUE(waitDone(refused));
  ASSERT_TRUE(refused->errorAs<LocationDenied>());
  EXPECT_EQ(refused->errorAs<LocationDenied>()->access(), LocationAccess::denied);
}

}  // namespace
}  // namespace vemba
