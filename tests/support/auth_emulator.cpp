/*
 * Runs the Firebase Auth emulator as a child process and talks to its admin routes over blocking
 * HTTP requests. shared() makes the one attempt to start it, start() writes a configuration into a
 * temporary folder and polls until the emulator answers, and a GoogleTest environment stops it
 * after the last test. The other methods build on base(), whose port is chosen in start(), so an
 * instance is of use only after that has succeeded.
 */
#include "support/auth_emulator.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTimer>

#include <gtest/gtest.h>

namespace vemba {
namespace {

std::unique_ptr<AuthEmulator> sharedEmulator;
// Set before the attempt, so after a failed start later calls return null at once, with the first
// error still readable, instead of waiting again.
bool tried = false;
QString lastEmulatorError;

// Port 0 lets the system pick an unused port. The probe stops listening when it is destroyed on
// return, which leaves the port for the emulator to bind.
quint16 freePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

// A blocking request on a nested loop (fixture work, not the code under test).
std::pair<int, QByteArray> request(const QByteArray& method, const QUrl& url, const QByteArray& body = {}) {
  QNetworkAccessManager manager;
  QNetworkRequest r(url);
  r.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
  // The Firebase emulators take this token as the project owner's, which the admin account routes
  // need.
  r.setRawHeader("Authorization", "Bearer owner");
  // A reply that stalls is aborted after 5 seconds; an abort emits finished as well, so the loop
  // below still ends.
  r.setTransferTimeout(5000);
  QNetworkReply* reply = manager.sendCustomRequest(r, method, body);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  loop.exec();
  // With no HTTP response the attribute is empty and the status reads 0: start() then polls on,
  // and admin() reports a failure.
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QByteArray data = reply->readAll();
  delete reply;  // the manager dies with this scope
  return {status, data};
}

// The URL-safe alphabet without "=" padding, the form a JWT's parts must have.
QByteArray base64Url(const QByteArray& bytes) {
  return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

class StopAtEnd : public ::testing::Environment {
public:
  void TearDown() override { AuthEmulator::stop(); }
};
::testing::Environment* const stopAtEnd = ::testing::AddGlobalTestEnvironment(new StopAtEnd);

}  // namespace

AuthEmulator* AuthEmulator::shared() {
  if (!tried) {
    tried = true;
    std::unique_ptr<AuthEmulator> emulator(new AuthEmulator);
    // Only an emulator that answers is kept. Otherwise the local pointer destroys it here, and its
    // destructor ends a process that did start.
    if (emulator->start()) sharedEmulator = std::move(emulator);
  }
  return sharedEmulator.get();
}

QString AuthEmulator::error() { return lastEmulatorError; }

void AuthEmulator::stop() { sharedEmulator.reset(); }

bool AuthEmulator::start() {
  const QString firebase = QStringLiteral(VEMBA_SOURCE_DIR "/.cache/firebase-tools/node_modules/.bin/firebase");
  if (!QFile::exists(firebase)) {
    lastEmulatorError = QStringLiteral("the auth emulator is not installed (run scripts/setup): ") + firebase;
    return false;
  }
  // Set before the configuration is written, as both that and base() use it.
  port_ = freePort();
  // Every port of its own, so parallel test programs never meet.
  const Json config = {{"emulators",
                        {{"auth", {{"host", "127.0.0.1"}, {"port", port_}}},
                         {"hub", {{"host", "127.0.0.1"}, {"port", freePort()}}},
                         {"logging", {{"host", "127.0.0.1"}, {"port", freePort()}}},
                         {"ui", {{"enabled", false}}}}}};
  QFile file(dir_.filePath(QStringLiteral("firebase.json")));
  file.open(QIODevice::WriteOnly);
  file.write(QByteArray::fromStdString(config.dump()));
  file.close();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("CI"), QStringLiteral("true"));
  env.insert(QStringLiteral("HOME"), dir_.path());  // no user config, no update check
  // The emulator hub keeps a locator file per project in the temporary folder: one of its own, so a
  // file left cut short by an earlier run (a full disk, a kill) cannot stop this one.
  env.insert(QStringLiteral("TMPDIR"), dir_.path());
  process_.setProcessEnvironment(env);
  process_.setWorkingDirectory(dir_.path());
  // Puts standard error in with standard output, so the failure message below can quote both from
  // a single read.
  process_.setProcessChannelMode(QProcess::MergedChannels);
  process_.start(QStringLiteral("node"),
                 {firebase, QStringLiteral("emulators:start"), QStringLiteral("--only"), QStringLiteral("auth"),
                  QStringLiteral("--project"), QString::fromLatin1(projectId)});
  if (!process_.waitForStarted(10000)) {
    lastEmulatorError = QStringLiteral("node did not start: ") + process_.errorString();
    return false;
  }
  // Up to 600 rounds with a pause of 100 ms make at least a minute of waiting, plus the time of
  // the requests. A process that has exited ends the wait early.
  for (int i = 0; i < 600; ++i) {
    if (process_.state() != QProcess::Running) break;
    if (request("GET", QUrl(base() + QStringLiteral("/"))).first == 200) return true;
    // Pauses in an event loop rather than a sleep, so QProcess can keep collecting output and
    // notice an exit.
    QEventLoop pause;
    QTimer::singleShot(100, &pause, &QEventLoop::quit);
    pause.exec();
  }
  lastEmulatorError =
      QStringLiteral("the auth emulator did not come up: ") + QString::fromUtf8(process_.readAll().right(2000));
  return false;
}

AuthEmulator::~AuthEmulator() {
  if (process_.state() == QProcess::NotRunning) return;
  // Asks first, so the emulator can shut down by itself within 10 seconds, and kills it only after
  // that.
  process_.terminate();
  if (!process_.waitForFinished(10000)) {
    process_.kill();
    process_.waitForFinished(5000);
  }
}

QString AuthEmulator::base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

FirebaseAuthConfig AuthEmulator::config() const {
  return FirebaseAuthConfig{.apiKey = QStringLiteral("fake-api-key"),
                            .identityToolkitBase = base() + QStringLiteral("/identitytoolkit.googleapis.com"),
                            .secureTokenBase = base() + QStringLiteral("/securetoken.googleapis.com")};
}

// A null body is sent as no body at all, as reset() needs for its DELETE.
Json AuthEmulator::admin(const QByteArray& method, const QString& path, const Json& body) {
  auto [status, data] =
      request(method, QUrl(base() + path), body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump()));
  // Integer division accepts the whole 2xx range: 200 and 204 both give 2, while 404 gives 4 and a
  // failed connection 0.
  EXPECT_EQ(status / 100, 2) << data.toStdString();
  // Parses without exceptions: a body that is not JSON gives a discarded value, in which hasUser()
  // finds no "users".
  return Json::parse(data.toStdString(), nullptr, false);
}

void AuthEmulator::reset() {
  admin("DELETE", QStringLiteral("/emulator/v1/projects/%1/accounts").arg(QLatin1String(projectId)), Json());
}

void AuthEmulator::disableUser(const QString& uid) {
  admin("POST",
        QStringLiteral("/identitytoolkit.googleapis.com/v1/projects/%1/accounts:update").arg(QLatin1String(projectId)),
        Json{{"localId", uid.toStdString()}, {"disableUser", true}});
}

bool AuthEmulator::hasUser(const QString& uid) {
  const Json reply = admin(
      "POST",
      QStringLiteral("/identitytoolkit.googleapis.com/v1/projects/%1/accounts:lookup").arg(QLatin1String(projectId)),
      Json{{"localId", Json::array({uid.toStdString()})}});
  // Counts both a missing list and an empty one as no such account.
  return reply.contains("users") && !reply["users"].empty();
}

QString AuthEmulator::googleIdToken(const QString& sub, const QString& email, const QString& name) {
  const Json header = {{"alg", "none"}, {"typ", "JWT"}};
  const Json claims = {{"sub", sub.toStdString()},
                       {"email", email.toStdString()},
                       {"email_verified", true},
                       {"name", name.toStdString()},
                       {"iss", "https://accounts.google.com"},
                       {"aud", "vemba-desktop"},
                       {"iat", 1700000000},
                       {"exp", 4102444800}};
  // A JWT is header.claims.signature; the trailing dot leaves the signature empty, in keeping with
  // "alg": "none". The fixed times make the token the same for the same arguments.
  return QString::fromLatin1(base64Url(QByteArray::fromStdString(header.dump())) + '.' +
                             base64Url(QByteArray::fromStdString(claims.dump())) + '.');
}

}  // namespace vemba
