#include "single_instance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vemba {
namespace {

constexpr qsizetype kMaxMessage = 16 * 1024;
const QByteArray kLinkCommand = "link ";
const QByteArray kActivateCommand = "activate";

bool isAppLink(const QUrl& url) {
  return url.isValid() && url.scheme().compare(QLatin1String("vemba"), Qt::CaseInsensitive) == 0;
}

// The socket's address, or nothing when the path does not fit in one.
std::optional<sockaddr_un> addressOf(const QByteArray& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.isEmpty() || size_t(path.size()) >= sizeof(address.sun_path)) return std::nullopt;
  std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
  return address;
}

QString lastError() { return QString::fromLocal8Bit(std::strerror(errno)); }

}  // namespace

// One launch talking to the primary: what it sent that is not yet read, what is not yet written back.
struct SingleInstance::Connection {
  int fd = -1;
  QSocketNotifier* reading = nullptr;
  QSocketNotifier* writing = nullptr;
  QByteArray in;
  QByteArray out;
};

std::optional<QUrl> appLinkFrom(const QStringList& arguments) {
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    QUrl url(arguments[i], QUrl::StrictMode);
    if (isAppLink(url)) return url;
  }
  return std::nullopt;
}

SingleInstance::SingleInstance(QString serverPath, QObject* parent)
    : QObject(parent), serverPath_(std::move(serverPath)) {}

SingleInstance::~SingleInstance() {
  while (!connections_.empty()) drop(connections_.back().get());
  if (listener_ >= 0) {
    ::close(listener_);
    ::unlink(QFile::encodeName(serverPath_).constData());
  }
  // The file stays: removing it while another launch has it open could leave two holders.
  if (lockFd_ >= 0) ::close(lockFd_);
}

QString SingleInstance::defaultServerPath() {
  QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty()) dir = QDir::tempPath();
  return dir + QStringLiteral("/vemba-") + QString::number(getuid());
}

bool SingleInstance::takeLock() {
  // An open file's lock, which the kernel lets go when the holder ends, crashed or not: nothing is ever
  // stale, and nothing has to reach the disk before the first frame (a lock file written and synced cost a
  // start a flush of the disk, two when a crash had left one behind).
  const QByteArray path = QFile::encodeName(serverPath_ + QStringLiteral(".lock"));
  const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  // Who holds it, in QLockFile's lines (pid, name, host, machine, boot), which launches of earlier versions
  // read: they see the lock held while this process runs, and take it over once it has ended.
  const QByteArray holder = QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
                            QCoreApplication::applicationName().toUtf8() + '\n' +
                            QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n' +
                            QSysInfo::bootUniqueId() + '\n';
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, holder.constData(), size_t(holder.size()), 0) != holder.size())
    qWarning("vemba: cannot write the instance lock: %s", qPrintable(lastError()));
  lockFd_ = fd;
  return true;
}

bool SingleInstance::becomePrimary() {
  if (primary_) return true;
  if (!takeLock()) return false;
  primary_ = true;
  if (!listen()) qWarning("vemba: cannot listen for other launches: %s", qPrintable(lastError()));
  return true;
}

bool SingleInstance::listen() {
  const QByteArray path = QFile::encodeName(serverPath_);
  // Holding the lock means no instance runs: a socket file left here belongs to a crashed one.
  ::unlink(path.constData());
  // Only the user may connect. The socket is made in a folder of its own that only the user can enter,
  // made owner-only, then moved into place: no one else can reach it even for a moment.
  QByteArray folder = path + ".XXXXXX";
  if (!::mkdtemp(folder.data())) return false;
  const QByteArray made = folder + "/s";
  const std::optional<sockaddr_un> address = addressOf(made);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  const bool ready = address && fd >= 0 &&
                     ::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) == 0 &&
                     ::chmod(made.constData(), S_IRWXU) == 0 && ::listen(fd, 50) == 0 &&
                     ::rename(made.constData(), path.constData()) == 0;
  const int error = errno;
  ::unlink(made.constData());
  ::rmdir(folder.constData());
  errno = error;
  if (!ready) {
    if (fd >= 0) ::close(fd);
    if (!address) errno = ENAMETOOLONG;
    return false;
  }
  listener_ = fd;
  accepting_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(accepting_, &QSocketNotifier::activated, this, &SingleInstance::accept);
  return true;
}

void SingleInstance::accept() {
  for (;;) {
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    auto connection = std::make_unique<Connection>();
    Connection* raw = connection.get();
    raw->fd = fd;
    raw->reading = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(raw->reading, &QSocketNotifier::activated, this, [this, raw] { readFrom(raw); });
    connections_.push_back(std::move(connection));
    readFrom(raw);
  }
}

void SingleInstance::readFrom(Connection* connection) {
  bool ended = false;
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(connection->fd, chunk, sizeof(chunk));
    if (n > 0) {
      connection->in.append(chunk, n);
      // A peer that writes without end is read a message's worth at a time; the rest waits in the socket.
      if (connection->in.size() <= kMaxMessage) continue;
      break;
    }
    ended = n == 0 || (errno != EAGAIN && errno != EINTR);
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  qsizetype end;
  while ((end = connection->in.indexOf('\n')) >= 0) {
    const QByteArray line = connection->in.left(end).trimmed();
    connection->in.remove(0, end + 1);
    if (end >= kMaxMessage) {
      connection->out += "bad\n";
    } else if (line.startsWith(kLinkCommand)) {
      const QUrl url(QString::fromUtf8(line.mid(kLinkCommand.size())), QUrl::StrictMode);
      if (!isAppLink(url)) {
        connection->out += "bad\n";
        continue;
      }
      connection->out += "ok\n";
      emit linkReceived(url);
    } else if (line == kActivateCommand) {
      connection->out += "ok\n";
      emit activationRequested();
    } else {
      connection->out += "bad\n";
    }
  }
  while (!connection->out.isEmpty()) {
    const ssize_t n = ::send(connection->fd, connection->out.constData(), size_t(connection->out.size()), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) ended = true;
    if (n <= 0) break;
    connection->out.remove(0, n);
  }
  if (!ended && !connection->out.isEmpty() && !connection->writing) {
    // A peer that does not read its answers is written to as it does.
    connection->writing = new QSocketNotifier(connection->fd, QSocketNotifier::Write, this);
    connect(connection->writing, &QSocketNotifier::activated, this, [this, connection] { readFrom(connection); });
  }
  if (connection->writing) connection->writing->setEnabled(!connection->out.isEmpty());
  // A peer that sends more than any message could be without ending a line is cut off.
  if (ended || connection->in.size() > kMaxMessage) drop(connection);
}

void SingleInstance::drop(Connection* connection) {
  // The notifiers may be the ones being delivered: they go once that is over.
  for (QSocketNotifier* notifier : {connection->reading, connection->writing}) {
    if (!notifier) continue;
    notifier->setEnabled(false);
    notifier->deleteLater();
  }
  ::close(connection->fd);
  std::erase_if(connections_, [connection](const auto& c) { return c.get() == connection; });
}

bool SingleInstance::handOff(const std::optional<QUrl>& link, int timeoutMs) {
  const QDeadlineTimer deadline(timeoutMs);
  const std::optional<sockaddr_un> address = addressOf(QFile::encodeName(serverPath_));
  if (!address) return false;
  int fd = -1;
  // The primary takes its lock just before it listens: give it a moment to start.
  for (;;) {
    fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) == 0) break;
    ::close(fd);
    if (deadline.hasExpired()) return false;
    QThread::msleep(50);
  }
  const QByteArray message =
      link ? kLinkCommand + link->toString(QUrl::FullyEncoded).toUtf8() + '\n' : kActivateCommand + '\n';
  // Blocking writes and reads, each waiting at most until the deadline.
  const auto waitFor = [&](short events) {
    pollfd p{fd, events, 0};
    int ready;
    do {
      ready = ::poll(&p, 1, int(std::max<qint64>(deadline.remainingTime(), 0)));
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
  };
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  bool acknowledged = false;
  qsizetype written = 0;
  while (written < message.size()) {
    if (!waitFor(POLLOUT)) break;
    const ssize_t n = ::send(fd, message.constData() + written, size_t(message.size() - written), MSG_NOSIGNAL);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) break;
    written += n;
  }
  QByteArray answer;
  while (written == message.size() && !answer.contains('\n')) {
    if (!waitFor(POLLIN)) break;
    char chunk[256];
    const ssize_t n = ::read(fd, chunk, sizeof(chunk));
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) break;
    answer.append(chunk, n);
  }
  if (answer.contains('\n')) acknowledged = answer.left(answer.indexOf('\n')).trimmed() == "ok";
  ::close(fd);
  return acknowledged;
}

}  // namespace vemba
#include "moc_single_instance.cpp"
