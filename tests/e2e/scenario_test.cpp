// The real program, started as a separate process against loopback peers and driven through its
// widgets by the in-process test driver of its test entry program.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include "support/require_peer.h"
#include "support/auth_emulator.h"
#include "support/fake_backend.h"
#include "support/secret_service.h"

namespace vemba {
namespace {

constexpr int kReplyMs = 15000;

// One running program and its driver channel.
class Program {
public:
  Program(const QProcessEnvironment& env) {
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] {
      buffer_ += process_.readAllStandardOutput();
    });
    process_.start(QStringLiteral(VEMBA_E2E_HOST), {});
  }
  ~Program() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.closeWriteChannel();
    if (!process_.waitForFinished(5000)) {
      process_.kill();
      process_.waitForFinished(2000);
    }
  }

  // The next "@@ " line (commands are answered in order); "" on timeout.
  QString next(const QString& prefix = {}) {
    QDeadlineTimer deadline(kReplyMs);
    while (!deadline.hasExpired()) {
      qsizetype at;
      while ((at = buffer_.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(buffer_.left(at));
        buffer_.remove(0, at + 1);
        if (!line.startsWith(QStringLiteral("@@ "))) continue;
        const QString body = line.mid(3);
        if (prefix.isEmpty() || body.startsWith(prefix)) return body;
        events_ << body;
      }
      if (process_.state() == QProcess::NotRunning) return {};
      process_.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
      buffer_ += process_.readAllStandardOutput();
    }
    return {};
  }
  QString ask(const QString& command) {
    process_.write(command.toUtf8() + "\n");
    return next();
  }
  // Asks until the answer is not `notYet` (the app works asynchronously), up to the reply limit.
  QString askUntil(const QString& command, const QString& notYet) {
    QDeadlineTimer deadline(kReplyMs);
    QString answer;
    do {
      answer = ask(command);
      if (answer != notYet) break;
      QEventLoop loop;
      QTimer::singleShot(50, &loop, &QEventLoop::quit);
      loop.exec();
    } while (!deadline.hasExpired());
    return answer;
  }

  QProcess process_;

private:
  QByteArray buffer_;
  QStringList events_;
};

QString shotPath(const QString& step) {
  const QString dir = QStringLiteral(VEMBA_E2E_SHOTS);
  QDir().mkpath(dir);
  return dir + QLatin1Char('/') + step + QStringLiteral(".png");
}

TEST(EndToEnd, SignedOutStartShowsTheLoginPage) {
  auto keyring = SecretService::start();
  REQUIRE_PEER(keyring, SecretService::error());
  REQUIRE_AUTH_EMULATOR(emulator);
  emulator->reset();
  FakeBackend backend;
  backend.on("GET", QStringLiteral("/v1/me"), BackendReply::status(401));

  QTemporaryDir home;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
  env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
  const FirebaseAuthConfig auth = emulator->config();
  env.insert(QStringLiteral("VEMBA_E2E_FIREBASE_API_KEY"), auth.apiKey);
  env.insert(QStringLiteral("VEMBA_E2E_IDENTITY_TOOLKIT_BASE"), auth.identityToolkitBase);
  env.insert(QStringLiteral("VEMBA_E2E_SECURE_TOKEN_BASE"), auth.secureTokenBase);
  env.insert(QStringLiteral("VEMBA_E2E_API_BASE"), backend.url(QStringLiteral("/")).toString().chopped(1));
  env.insert(QStringLiteral("VEMBA_E2E_GOOGLE_CLIENT_ID"), QStringLiteral("e2e-desktop-client"));
  env.insert(QStringLiteral("VEMBA_E2E_GOOGLE_AUTH_URL"), backend.url(QStringLiteral("/oauth/auth")).toString());
  env.insert(QStringLiteral("VEMBA_E2E_GOOGLE_TOKEN_URL"), backend.url(QStringLiteral("/oauth/token")).toString());

  Program app(env);
  ASSERT_EQ(app.next(QStringLiteral("ready")), QStringLiteral("ready")) << app.process_.readAllStandardError().toStdString();

  // Signed out: the router lands on the login page, built or not yet.
  const QString painted = app.askUntil(QStringLiteral("painted"), QStringLiteral("no"));
  ASSERT_NE(painted, QStringLiteral("no"));
  ASSERT_FALSE(painted.isEmpty()) << app.process_.readAllStandardError().toStdString();
  std::printf("[e2e] start to first painted login page: %s ms\n", qPrintable(painted));
  EXPECT_EQ(app.ask(QStringLiteral("shot ") + shotPath(QStringLiteral("01-login"))), QStringLiteral("ok"));

  if (app.ask(QStringLiteral("find login-screen")) != QStringLiteral("ok")) {
    ASSERT_EQ(app.ask(QStringLiteral("find not-built")), QStringLiteral("ok"));
    GTEST_SKIP() << "LoginScreen not built yet";
  }
  // The sign-in steps start here once the login page exists.
}

}  // namespace
}  // namespace vemba
