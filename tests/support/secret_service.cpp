/*
 * Runs a session bus and a keyring daemon as child processes, so that keyring code has a real
 * Secret Service to talk to. start() checks for the tools, brings up the bus, publishes its
 * address in the environment, starts the keyring on it and waits for its bus name; each step needs
 * the one before. On failure it returns null with the reason in lastServiceError, and the
 * destructor stops whatever was already running.
 */
#include "support/secret_service.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

namespace vemba {
namespace {

QString lastServiceError;

void pause(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Asks the process to end and kills it only after 5 seconds. One that never started is left alone,
// so a half-built service can be destroyed.
void stop(QProcess& process) {
  if (process.state() == QProcess::NotRunning) return;
  process.terminate();
  if (!process.waitForFinished(5000)) {
    process.kill();
    process.waitForFinished(2000);
  }
}

}  // namespace

QString SecretService::error() { return lastServiceError; }

SecretService* SecretService::shared() {
  // A null result is kept as well: after a failed start, later calls return null without trying
  // again.
  static const std::unique_ptr<SecretService> service = start();
  return service.get();
}

std::unique_ptr<SecretService> SecretService::start() {
  for (const char* tool : {"dbus-daemon", "gnome-keyring-daemon"}) {
    if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
      lastServiceError = QStringLiteral("%1 is not installed (run scripts/setup)").arg(QLatin1String(tool));
      return nullptr;
    }
  }
  std::unique_ptr<SecretService> service(new SecretService);
  service->bus_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
  if (!service->bus_.waitForReadyRead(10000)) {
    lastServiceError = QStringLiteral("the session bus did not start");
    return nullptr;
  }
  const QByteArray address = service->bus_.readLine().trimmed();
  qputenv("DBUS_SESSION_BUS_ADDRESS", address);

  static QTemporaryDir home;  // the keyring files of this run only
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromLatin1(address));
  env.insert(QStringLiteral("HOME"), home.path());
  env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
  service->keyring_.setProcessEnvironment(env);
  service->keyring_.start(
      QStringLiteral("gnome-keyring-daemon"),
      {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
  if (!service->keyring_.waitForStarted(10000)) {
    lastServiceError = QStringLiteral("gnome-keyring-daemon did not start");
    return nullptr;
  }
  service->keyring_.write("test-password");
  // End of input marks the end of the password that --unlock reads from standard input.
  service->keyring_.closeWriteChannel();
  QDBusConnection bus = QDBusConnection::sessionBus();
  // A started daemon is not yet a registered one, so this polls up to 100 times, 100 ms apart:
  // about 10 seconds.
  for (int i = 0; i < 100; ++i) {
    if (bus.isConnected() && bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")))
      return service;
    pause(100);
  }
  lastServiceError = QStringLiteral("the Secret Service did not appear on the bus");
  return nullptr;
}

SecretService::~SecretService() {
  stop(keyring_);
  stop(bus_);
}

}  // namespace vemba
