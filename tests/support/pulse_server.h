#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <QStringList>

#include <cmath>

namespace vemba::test {

// A PulseAudio server of the caller's own on a socket in a folder of its own, with the modules given; it
// runs while this object lives. Programs reach it through PULSE_SERVER=server() (Qt Multimedia looks its
// server up once per process, so what plays or records through it is best started in a child process given
// that variable).
class PulseServer {
public:
  // `modules`: "-L" arguments ("module-null-sink sink_name=x"); `defaults`: pactl commands run once it is up
  // ({"set-default-sink", "x"}).
  bool start(const QStringList& modules, const QList<QStringList>& defaults, QString* why) {
    for (const char* tool : {"pulseaudio", "pactl"})
      if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
        *why = QString::fromLatin1(tool) + QStringLiteral(" is not installed");
        return false;
      }
    socket_ = dir_.filePath(QStringLiteral("native"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir_.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path());
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), dir_.path());
    daemon_.setProcessEnvironment(env);
    daemon_.setProcessChannelMode(QProcess::MergedChannels);
    QStringList args{QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                     QStringLiteral("--disable-shm=yes"), QStringLiteral("--log-target=stderr"), QStringLiteral("-L"),
                     QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=%1").arg(socket_)};
    for (const QString& module : modules) args << QStringLiteral("-L") << module;
    daemon_.start(QStringLiteral("pulseaudio"), args);
    if (!daemon_.waitForStarted(5000) || !QTest::qWaitFor([&] { return QFile::exists(socket_); }, 10000)) {
      *why = QStringLiteral("pulseaudio did not start: ") + QString::fromLocal8Bit(daemon_.readAll());
      return false;
    }
    for (const QStringList& command : defaults)
      if (QProcess::execute(QStringLiteral("pactl"), QStringList{QStringLiteral("-s"), server()} + command) != 0) {
        *why = QStringLiteral("pactl could not ") + command.join(u' ');
        return false;
      }
    return true;
  }
  ~PulseServer() {
    if (daemon_.state() != QProcess::NotRunning) {
      daemon_.terminate();
      if (!daemon_.waitForFinished(3000)) daemon_.kill();
      daemon_.waitForFinished(2000);
    }
  }
  QString server() const { return QStringLiteral("unix:") + socket_; }
  // A file in the server's own folder.
  QString filePath(const QString& name) const { return dir_.filePath(name); }

private:
  QTemporaryDir dir_;
  QString socket_;
  QProcess daemon_;
};

// A PulseServer whose default output is a null sink: what is played there is heard on the sink's monitor,
// which `parec` records.
class PulseNullSink {
public:
  static constexpr int kRate = 16000;

  bool start(QString* why) {
    if (QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty()) {
      *why = QStringLiteral("parec is not installed");
      return false;
    }
    return server_.start({QStringLiteral("module-null-sink sink_name=vemba_test_out")},
                         {{QStringLiteral("set-default-sink"), QStringLiteral("vemba_test_out")}}, why);
  }
  ~PulseNullSink() { stopListening(); }
  QString server() const { return server_.server(); }

  // Records the monitor (16-bit mono at kRate) until stopListening().
  bool listen() {
    heard_.clear();
    parec_.setProcessChannelMode(QProcess::SeparateChannels);
    QObject::connect(&parec_, &QProcess::readyReadStandardOutput, [this] { heard_ += parec_.readAllStandardOutput(); });
    parec_.start(QStringLiteral("parec"), {QStringLiteral("-s"), server(), QStringLiteral("-d"), QStringLiteral("vemba_test_out.monitor"),
                                           QStringLiteral("--format=s16le"), QStringLiteral("--rate=%1").arg(kRate),
                                           QStringLiteral("--channels=1"), QStringLiteral("--raw"), QStringLiteral("--latency-msec=10")});
    return parec_.waitForStarted(5000);
  }
  void stopListening() {
    if (parec_.state() == QProcess::NotRunning) return;
    parec_.terminate();
    if (!parec_.waitForFinished(2000)) parec_.kill();
    parec_.waitForFinished(2000);
    heard_ += parec_.readAllStandardOutput();
  }
  // What the monitor carried so far (it carries samples only while something plays).
  const QByteArray& heard() const { return heard_; }
  // The samples since `from` (in bytes) whose magnitude passes `threshold` (of 32768).
  static int loudSamples(const QByteArray& pcm, int threshold = 1000, qsizetype from = 0) {
    int loud = 0;
    const auto* s = reinterpret_cast<const qint16*>(pcm.constData());
    for (qsizetype i = from / 2; i < pcm.size() / 2; ++i)
      if (std::abs(int(s[i])) > threshold) ++loud;
    return loud;
  }
  // The byte offset of the first loud sample at or after `from`, or -1.
  static qsizetype firstLoud(const QByteArray& pcm, int threshold = 1000, qsizetype from = 0) {
    const auto* s = reinterpret_cast<const qint16*>(pcm.constData());
    for (qsizetype i = from / 2; i < pcm.size() / 2; ++i)
      if (std::abs(int(s[i])) > threshold) return i * 2;
    return -1;
  }

private:
  PulseServer server_;
  QProcess parec_;
  QByteArray heard_;
};

// An MP3 of a tone at half of full scale sweeping from 300 Hz upwards, made by ffmpeg at `path`; false without
// ffmpeg. A sweep, not one pitch: two players of one recording started a fraction of a millisecond apart mix
// into one sink, and two copies of one steady pitch that far apart can all but cancel each other out.
inline bool makeToneMp3(const QString& path, double seconds, int kbps = 128) {
  QProcess ffmpeg;
  ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
  ffmpeg.start(QStringLiteral("ffmpeg"),
               {QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                QStringLiteral("-i"), QStringLiteral("aevalsrc=0.5*sin(2*PI*(300*t+200*t*t)):s=44100:d=%1").arg(seconds),
                QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-b:a"), QStringLiteral("%1k").arg(kbps), path});
  return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0 && QFile::exists(path);
}

}  // namespace vemba::test
