#include "single_instance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <unistd.h>

namespace vemba {
namespace {

constexpr qint64 kMaxMessage = 16 * 1024;
const QByteArray kLinkCommand = "link ";
const QByteArray kActivateCommand = "activate";

bool isAppLink(const QUrl& url) {
  return url.isValid() && url.scheme().compare(QLatin1String("vemba"), Qt::CaseInsensitive) == 0;
}

}  // namespace

std::optional<QUrl> appLinkFrom(const QStringList& arguments) {
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    QUrl url(arguments[i], QUrl::StrictMode);
    if (isAppLink(url)) return url;
  }
  return std::nullopt;
}

SingleInstance::SingleInstance(QString serverPath, QObject* parent)
    : QObject(parent), serverPath_(std::move(serverPath)), lock_(serverPath_ + QStringLiteral(".lock")) {
  // Only a lock whose process is gone counts as stale, however old it is.
  lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() {
  if (server_) server_->close();
}

QString SingleInstance::defaultServerPath() {
  QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty()) dir = QDir::tempPath();
  return dir + QStringLiteral("/vemba-") + QString::number(getuid());
}

bool SingleInstance::becomePrimary() {
  if (server_) return true;
  if (!lock_.tryLock(0)) return false;
  // Holding the lock means no instance runs: a socket file left here belongs to a crashed one.
  QLocalServer::removeServer(serverPath_);
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
  if (!server_->listen(serverPath_))
    qWarning("vemba: cannot listen for other launches: %s", qPrintable(server_->errorString()));
  return true;
}

void SingleInstance::accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
    if (socket->bytesAvailable() > 0) readFrom(socket);
  }
}

void SingleInstance::readFrom(QLocalSocket* socket) {
  while (socket->canReadLine()) {
    const QByteArray line = socket->readLine(kMaxMessage).trimmed();
    if (line.startsWith(kLinkCommand)) {
      const QUrl url(QString::fromUtf8(line.mid(kLinkCommand.size())), QUrl::StrictMode);
      if (!isAppLink(url)) {
        socket->write("bad\n");
        continue;
      }
      socket->write("ok\n");
      emit linkReceived(url);
    } else if (line == kActivateCommand) {
      socket->write("ok\n");
      emit activationRequested();
    } else {
      socket->write("bad\n");
    }
  }
  // A peer that sends more than any message could be without ending a line is cut off.
  if (socket->bytesAvailable() > kMaxMessage) socket->abort();
}

bool SingleInstance::handOff(const std::optional<QUrl>& link, int timeoutMs) {
  const QDeadlineTimer deadline(timeoutMs);
  QLocalSocket socket;
  // The primary takes its lock just before it listens: give it a moment to start.
  for (;;) {
    socket.connectToServer(serverPath_);
    if (socket.waitForConnected(int(deadline.remainingTime()))) break;
    if (deadline.hasExpired()) return false;
    QThread::msleep(50);
  }
  const QByteArray message =
      link ? kLinkCommand + link->toString(QUrl::FullyEncoded).toUtf8() + '\n' : kActivateCommand + '\n';
  socket.write(message);
  if (!socket.waitForBytesWritten(int(deadline.remainingTime()))) return false;
  while (!socket.canReadLine()) {
    if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime()))) return false;
  }
  const bool acknowledged = socket.readLine().trimmed() == "ok";
  socket.disconnectFromServer();
  return acknowledged;
}

}  // namespace vemba
#include "moc_single_instance.cpp"
