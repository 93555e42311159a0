#pragma once

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace vemba {

inline constexpr int kReplyMs = 15000;

// Runs this process's event loop (the loopback servers live in it) for up to `ms`, or until `done`.
inline void spin(int ms, const std::function<bool()>& done = {}) {
  QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired() && !(done && done())) {
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
  }
}

// One running program and its driver channel. Waiting always runs the event loop, so the back-end
// in this process keeps answering the program while the test waits for it.
class DrivenProgram {
public:
  DrivenProgram(const QProcessEnvironment& env, const QString& program, const QStringList& arguments,
                QString shotsDir)
      : shots_(std::move(shotsDir)) {
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    QObject::connect(&process_, &QProcess::readyReadStandardOutput,
                     [this] { buffer_ += process_.readAllStandardOutput(); });
    QObject::connect(&process_, &QProcess::readyReadStandardError, [this] {
      const QByteArray err = process_.readAllStandardError();
      log_ += err;
      if (qEnvironmentVariableIsSet("VEMBA_E2E_VERBOSE")) std::fputs(err.constData(), stderr);
    });
    started_.start();
    process_.start(program, arguments);
  }
  ~DrivenProgram() { quit(); }

  void quit() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.closeWriteChannel();  // the driver quits the app at the end of its input
    spin(8000, [this] { return process_.state() == QProcess::NotRunning; });
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(2000);
    }
  }

  // The next answer line; "event …" lines are kept aside for waitEvent(). "" on timeout or exit.
  QString next() {
    QString line;
    spin(kReplyMs, [&] {
      while (takeLine(&line)) {
        if (!line.startsWith(QStringLiteral("event "))) return true;
        events_ << line.mid(6);
      }
      line.clear();
      return process_.state() == QProcess::NotRunning;
    });
    return line;
  }
  QString waitEvent(const QString& prefix) {
    QString found;
    spin(kReplyMs, [&] {
      QString line;
      while (takeLine(&line)) {
        if (line.startsWith(QStringLiteral("event "))) events_ << line.mid(6);
      }
      for (qsizetype i = 0; i < events_.size(); ++i)
        if (events_[i].startsWith(prefix)) {
          found = events_.takeAt(i);
          return true;
        }
      return process_.state() == QProcess::NotRunning;
    });
    return found;
  }
  QString ask(const QString& command) {
    process_.write(command.toUtf8() + "\n");
    const QString answer = next();
    if (qEnvironmentVariableIsSet("VEMBA_E2E_TRACE"))
      std::fprintf(stderr, "%6lld ms  %s -> %s\n", static_cast<long long>(started_.elapsed()), qPrintable(command),
                   qPrintable(answer.left(60)));
    return answer;
  }
  // Asks until `accept` holds for the answer (the app works asynchronously); the last answer.
  QString askUntil(const QString& command, const std::function<bool(const QString&)>& accept, int ms = kReplyMs) {
    QDeadlineTimer deadline(ms);
    QString answer;
    do {
      answer = ask(command);
      if (accept(answer)) break;
      spin(20);
    } while (!deadline.hasExpired() && process_.state() != QProcess::NotRunning);
    return answer;
  }
  bool shows(const QString& name, int ms = kReplyMs) {
    return askUntil(
               QStringLiteral("find ") + name, [](const QString& a) { return a == QStringLiteral("ok"); }, ms) ==
           QStringLiteral("ok");
  }
  QString textOf(const QString& name) {
    const QString a = ask(QStringLiteral("text ") + name);
    return a.startsWith(QStringLiteral("ok ")) ? a.mid(3).replace(QStringLiteral("\\n"), QStringLiteral("\n"))
                                               : QString();
  }
  bool textContains(const QString& name, const QString& part, int ms = kReplyMs) {
    return askUntil(
               QStringLiteral("text ") + name,
               [&](const QString& a) { return a.startsWith(QStringLiteral("ok ")) && a.contains(part); }, ms)
        .contains(part);
  }
  bool click(const QString& name) {
    return shows(name) && ask(QStringLiteral("click ") + name) == QStringLiteral("ok");
  }
  void shot(const QString& step) {
    const QString& dir = shots_;
    QDir().mkpath(dir);
    EXPECT_EQ(ask(QStringLiteral("shot ") + dir + QLatin1Char('/') + step + QStringLiteral(".png")),
              QStringLiteral("ok"))
        << step.toStdString();
  }
  // A time the program gave on its own clock (from the top of its main), counted instead from the moment
  // its process was started: the program's clock is read once, halfway through the question's round trip.
  qint64 sinceProcessStart(qint64 programMs) {
    const qint64 asked = started_.elapsed();
    const qint64 at = ask(QStringLiteral("clock")).toLongLong();
    return programMs + (asked + started_.elapsed()) / 2 - at;
  }
  std::string log() const { return log_.right(6000).toStdString(); }
  qint64 elapsed() const { return started_.elapsed(); }

  QProcess process_;

private:
  bool takeLine(QString* line) {
    qsizetype at;
    while ((at = buffer_.indexOf('\n')) >= 0) {
      const QString text = QString::fromUtf8(buffer_.left(at));
      buffer_.remove(0, at + 1);
      if (!text.startsWith(QStringLiteral("@@ "))) continue;
      *line = text.mid(3);
      return true;
    }
    return false;
  }

  QByteArray buffer_;
  QByteArray log_;
  QStringList events_;
  QElapsedTimer started_;
  QString shots_;
};

}  // namespace vemba
