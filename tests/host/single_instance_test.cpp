#include "single_instance.h"

#include "app/routing/app_router.h"
#include "app/routing/route_inputs.h"
#include "app/vemba_app.h"
#include "core/container/container.h"
#include "core/network/api_providers.h"
#include "core/platform/platform_registry.h"
#include "features/auth/data/app_auth_service.h"
#include "features/auth/domain/auth_providers.h"
#include "plugins/app_links_plugin.h"

#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <future>

#include <gtest/gtest.h>

namespace vemba {
namespace {

// Runs the real program with its runtime and configuration folders in a temporary folder.
struct TwoLaunches : ::testing::Test {
  QTemporaryDir dir;
  QString serverPath = dir.path() + QStringLiteral("/vemba-") + QString::number(getuid());
  std::vector<std::unique_ptr<QProcess>> processes;

  ~TwoLaunches() override {
    for (auto& p : processes) {
      p->kill();
      p->waitForFinished(5000);
    }
  }

  QProcess& launch(const QStringList& arguments) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path() + QStringLiteral("/config"));
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QStringLiteral(VEMBA_PROGRAM), arguments);
    processes.push_back(std::move(process));
    return *processes.back();
  }

  // Waits (on the event loop, so an in-process primary keeps answering) for the process to end.
  static std::optional<int> exitCodeOf(QProcess& process) {
    if (process.state() != QProcess::NotRunning &&
        !QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 10000))
      return std::nullopt;
    if (process.exitStatus() != QProcess::NormalExit) return std::nullopt;
    return process.exitCode();
  }

  bool listening() const { return QFileInfo::exists(serverPath); }

  // True once `process` holds the instance lock, that is, it has become the primary instance.
  bool holdsLock(const QProcess& process) const {
    QLockFile lock(serverPath + QStringLiteral(".lock"));
    qint64 pid = 0;
    QString host, app;
    return lock.getLockInfo(&pid, &host, &app) && pid == process.processId();
  }
};

}  // namespace

TEST(AppLinkFrom, TakesTheFirstVembaLinkAmongTheArguments) {
  EXPECT_EQ(appLinkFrom({"vemba", "--verbose", "vemba://thread/c1", "vemba://home"}), QUrl("vemba://thread/c1"));
  EXPECT_EQ(appLinkFrom({"vemba", "VEMBA:join/abc"}), QUrl("vemba:join/abc"));
  EXPECT_EQ(appLinkFrom({"vemba", "https://vemba.app/thread/c1", "/tmp/file"}), std::nullopt);
  EXPECT_EQ(appLinkFrom({"vemba://thread/c1"}), std::nullopt);  // the program's own name
}

// The socket speaks what the QLocalSocket one of earlier versions spoke, so that launches of older and newer
// versions still hand their links to each other; and, as that one was, it is the user's alone.
TEST(SingleInstance, AnswersALaunchOfAnEarlierVersion) {
  QTemporaryDir dir;
  const QString path = dir.path() + QStringLiteral("/vemba-1000");
  SingleInstance primary(path);
  ASSERT_TRUE(primary.becomePrimary());
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  QSignalSpy links(&primary, &SingleInstance::linkReceived);
  QSignalSpy activations(&primary, &SingleInstance::activationRequested);
  struct Case {
    QByteArray sent;
    QByteArray answer;
  };
  const Case cases[] = {
      {"link vemba://thread/c1?focus=1\n", "ok\n"},
      {"activate\n", "ok\n"},
      {"link https://vemba.app/thread/c1\n", "bad\n"},
      {"hello\n", "bad\n"},
      {"link " + QByteArray(20000, 'a'), ""},           // longer than any message without ending: cut off
      {"activate\r\nlink vemba://home\n", "ok\nok\n"},  // one connection may carry several, in pieces
      {QByteArray("activate\n").repeated(3000),
       QByteArray("ok\n").repeated(3000)},  // more than a message's worth of them
  };
  for (const Case& c : cases) {
    QLocalSocket earlier;
    earlier.connectToServer(path);
    ASSERT_TRUE(earlier.waitForConnected(5000)) << c.sent.left(40).toStdString();
    earlier.write(c.sent);
    QByteArray answer;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          answer += earlier.readAll();
          return c.answer.isEmpty() ? earlier.state() == QLocalSocket::UnconnectedState
                                    : answer.size() >= c.answer.size();
        },
        5000));
    EXPECT_EQ(answer, c.answer) << c.sent.left(40).toStdString();
  }
  ASSERT_EQ(links.count(), 2);
  EXPECT_EQ(links.at(0).at(0).toUrl(), QUrl(QStringLiteral("vemba://thread/c1?focus=1")));
  EXPECT_EQ(links.at(1).at(0).toUrl(), QUrl(QStringLiteral("vemba://home")));
  EXPECT_EQ(activations.count(), 3002);
}

// A running window of an earlier version listened with QLocalServer, owner-only.
TEST(SingleInstance, HandsItsLinkToARunningEarlierVersion) {
  QTemporaryDir dir;
  const QString path = dir.path() + QStringLiteral("/vemba-1000");
  struct Case {
    std::optional<QUrl> link;
    QByteArray sent;
    QByteArray answer;
    bool acknowledged;
  };
  const Case cases[] = {
      {QUrl(QStringLiteral("vemba://c/abc?x=%C3%A9")), "link vemba://c/abc?x=%C3%A9\n", "ok\n", true},
      {std::nullopt, "activate\n", "ok\n", true},
      {QUrl(QStringLiteral("vemba://home")), "link vemba://home\n", "bad\n", false},
  };
  for (const Case& c : cases) {
    QLocalServer earlier;
    earlier.setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(path);
    ASSERT_TRUE(earlier.listen(path));
    QByteArray received;
    QObject::connect(&earlier, &QLocalServer::newConnection, [&] {
      QLocalSocket* socket = earlier.nextPendingConnection();
      QObject::connect(socket, &QLocalSocket::readyRead, socket, [&, socket] {
        received += socket->readAll();
        if (received.endsWith('\n')) socket->write(c.answer);
      });
    });
    // The hand-off waits without an event loop; the earlier window answers on this thread's.
    SingleInstance later(path);
    auto handOff = std::async(std::launch::async, [&] { return later.handOff(c.link, 5000); });
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return handOff.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 10000));
    EXPECT_EQ(handOff.get(), c.acknowledged) << c.sent.toStdString();
    EXPECT_EQ(received, c.sent);
  }
}

TEST_F(TwoLaunches, ASecondLaunchHandsItsLinkToTheRunningInstanceAndExits) {
  SingleInstance primary(serverPath);
  ASSERT_TRUE(primary.becomePrimary());
  QSignalSpy links(&primary, &SingleInstance::linkReceived);
  QSignalSpy activations(&primary, &SingleInstance::activationRequested);

  EXPECT_EQ(exitCodeOf(launch({QStringLiteral("vemba://thread/c1?focus=1")})), 0);
  ASSERT_EQ(links.count(), 1);
  EXPECT_EQ(links.at(0).at(0).toUrl(), QUrl(QStringLiteral("vemba://thread/c1?focus=1")));

  EXPECT_EQ(exitCodeOf(launch({})), 0);
  EXPECT_EQ(activations.count(), 1);
  EXPECT_EQ(links.count(), 1);
}

TEST_F(TwoLaunches, TheFirstProgramStaysAndLaterOnesHandOverEvenAfterACrash) {
  QProcess& first = launch({});
  ASSERT_TRUE(QTest::qWaitFor([&] { return holdsLock(first) && listening(); }, 10000));
  EXPECT_EQ(exitCodeOf(launch({QStringLiteral("vemba://thread/c1")})), 0);
  EXPECT_EQ(first.state(), QProcess::Running);

  // A crashed instance leaves its lock and socket behind: the next launch takes over.
  first.kill();
  first.waitForFinished(5000);
  ASSERT_TRUE(listening());
  QProcess& next = launch({});
  ASSERT_TRUE(QTest::qWaitFor([&] { return holdsLock(next); }, 10000));
  EXPECT_EQ(exitCodeOf(launch({QStringLiteral("vemba://home")})), 0);
  EXPECT_EQ(next.state(), QProcess::Running);
}

// Start-up maps only what the first screen needs: the app's code is part of the program, Qt Multimedia
// (with the audio and codec libraries under it) waits for the first recording and Qt Positioning for the
// first share of the device's location.
TEST_F(TwoLaunches, TheRunningProgramHasNotLoadedWhatOnlyRecordingNeeds) {
  QProcess& first = launch({});
  ASSERT_TRUE(QTest::qWaitFor([&] { return holdsLock(first) && listening(); }, 10000));
  QFile maps(QStringLiteral("/proc/%1/maps").arg(first.processId()));
  ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
  const QString mapped = QString::fromLocal8Bit(maps.readAll());
  ASSERT_TRUE(mapped.contains(QStringLiteral("libQt6Widgets")));
  for (const char* library :
       {"libQt6Multimedia", "libvemba_media", "libpulse", "libvemba_app", "libQt6Positioning", "libvemba_location"})
    EXPECT_FALSE(mapped.contains(QLatin1String(library))) << library;
}

// The whole path of a link from a second launch: the real program hands it over, the host's link
// plugin delivers it, and the root view's router shows its page (for a signed-in, onboarded user).
TEST_F(TwoLaunches, ALinkFromASecondLaunchReachesTheRouter) {
  SingleInstance primary(serverPath);
  ASSERT_TRUE(primary.becomePrimary());
  auto links = std::make_shared<AppLinksPlugin>();
  PlatformRegistry::global().registerPlugin(QStringLiteral("app_links_under_test"), links);
  QObject::connect(&primary, &SingleInstance::linkReceived, [&](const QUrl& url) { links->deliver(url); });

  QWidget window;
  {
    auto auth = std::make_shared<AppAuthService>(nullptr);
    Container container({
        authServiceProvider.overrideWithValue(std::static_pointer_cast<AuthService>(auth)),
        authTokenProvider.overrideWithValue(std::static_pointer_cast<AuthTokenProvider>(auth)),
        routeSessionProvider.overrideWith([](Ref&) {
          AuthSession s;
          s.uid = QStringLiteral("u1");
          return std::optional<AuthSession>(s);
        }),
        routeAccessProvider.overrideWith([](Ref&) {
          return RouteAccess{RouteAccess::State::active, false};
        }),
        routeOnboardedProvider.overrideWith([](Ref&) { return true; }),
    });
    container.attachTo(&window);
    auto* app = new VembaApp(&window);
    std::shared_ptr<Router> router = container.read(routerProvider);
    EXPECT_EQ(router->path(), QStringLiteral("/"));

    EXPECT_EQ(exitCodeOf(launch({QStringLiteral("vemba://c/abc")})), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return router->path() == QStringLiteral("/c/abc"); }, 5000))
        << router->path().toStdString();
    delete app;
  }
  PlatformRegistry::global().clear();
}

}  // namespace vemba
