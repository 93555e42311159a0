#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

class QSocketNotifier;

namespace vemba {

// The first `vemba:` link among the program's arguments.
std::optional<QUrl> appLinkFrom(const QStringList& arguments);

// One running app per user. The first launch takes a lock and listens on a local socket; a later
// launch hands its link (or a request to come to the front) to it and exits. The lock ends with its
// process, crashed or not; a socket a crashed instance left behind is replaced.
// Plain POSIX sockets (Qt Network waits for the first request). Each message is a line, "link <url>" or
// "activate", answered by "ok" or "bad": what QLocalSocket spoke here before, so that launches of older
// and newer versions still understand each other.
class SingleInstance : public QObject {
  Q_OBJECT

public:
  // `serverPath` is the socket's full path; the lock file sits beside it.
  explicit SingleInstance(QString serverPath, QObject* parent = nullptr);
  ~SingleInstance() override;

  // "<runtime dir>/vemba-<uid>": the per-user runtime folder is private to the user.
  static QString defaultServerPath();

  // True when this process is now the primary instance (listening); false when another one runs.
  bool becomePrimary();

  // From a secondary launch: delivers `link`, or without one asks the primary to come to the front.
  // True once the primary has acknowledged it.
  bool handOff(const std::optional<QUrl>& link, int timeoutMs = 3000);

signals:
  void linkReceived(const QUrl& link);
  void activationRequested();

private:
  struct Connection;

  bool takeLock();
  bool listen();
  void accept();
  void readFrom(Connection* connection);
  void drop(Connection* connection);

  QString serverPath_;
  int lockFd_ = -1;
  bool primary_ = false;
  int listener_ = -1;
  QSocketNotifier* accepting_ = nullptr;
  std::vector<std::unique_ptr<Connection>> connections_;
};

}  // namespace vemba
