// First press of play to audible sound for a call's recording of about 1 MB, beside a bare QMediaPlayer
// program playing the same file, in the same run and through the same audio server.
//
//   call_recording_bench [rounds]
//
// The bench starts a PulseAudio server of its own whose default output is a null sink, makes the MP3 with
// ffmpeg (a 440 Hz tone), then alternates two kinds of child process, each pointed at that server once
// (Qt Multimedia looks its server up once per process), each a fresh process as the app's first play is:
// - app: the recording player of the call page, its call's recording served by a back-end on 127.0.0.1;
//   the press downloads the bytes, writes them to the player's private file, loads the media module
//   (at the first play, as in the app) and plays through the registered player plugin;
// - bare: a QMediaPlayer and a QAudioOutput given the file already on disk, play() at the press.
// In each child the clock starts at the press and stops when `parec` on the sink's monitor first
// delivers a sample above 1000 (of 32768); parec's own delay is in both figures alike.
// VEMBA_BENCH_STEPS=1 makes the bare child write when its player's status and position change.
#include <QAbstractButton>
#include <QApplication>
#include <QAudioOutput>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "core/platform/platform_registry.h"
#include "features/calls/presentation/recording_player.h"
#include "plugins/qt_audio_player_plugin.h"
#include "plugins/qt_audio_recorder_plugin.h"
#include "support/calls_backend.h"
#include "support/fake_backend.h"
#include "support/pulse_server.h"

namespace vemba {
namespace {

constexpr int kLoud = 1000;

// Listens to the monitor of the server in PULSE_SERVER from now on.
class Ears {
public:
  Ears() {
    QObject::connect(&parec_, &QProcess::readyReadStandardOutput, [this] {
      const QByteArray chunk = parec_.readAllStandardOutput();
      if (!heardAt_ && test::PulseNullSink::firstLoud(chunk, kLoud) >= 0) heardAt_ = clock_.elapsed();
    });
    parec_.start(QStringLiteral("parec"), {QStringLiteral("-d"), QStringLiteral("vemba_test_out.monitor"), QStringLiteral("--format=s16le"),
                                           QStringLiteral("--rate=16000"), QStringLiteral("--channels=1"), QStringLiteral("--raw"),
                                           QStringLiteral("--latency-msec=5")});
    parec_.waitForStarted(5000);
    QTest::qWait(300);  // connected before the press
  }
  ~Ears() {
    parec_.kill();
    parec_.waitForFinished(2000);
  }
  void press() { clock_.start(); }
  std::optional<qint64> wait(int limitMs) {
    if (!QTest::qWaitFor([&] { return heardAt_.has_value(); }, limitMs)) return std::nullopt;
    return heardAt_;
  }

private:
  QProcess parec_;
  QElapsedTimer clock_;
  std::optional<qint64> heardAt_;
};

int report(std::optional<qint64> ms) {
  if (!ms) {
    std::printf("silent\n");
    return 1;
  }
  std::printf("audible-ms %lld\n", static_cast<long long>(*ms));
  return 0;
}

int runBare(const QString& mp3) {
  Ears ears;
  QMediaPlayer player;
  QAudioOutput output;
  player.setAudioOutput(&output);
  QElapsedTimer since;
  if (qEnvironmentVariableIsSet("VEMBA_BENCH_STEPS")) {
    QObject::connect(&player, &QMediaPlayer::mediaStatusChanged, [&](QMediaPlayer::MediaStatus status) {
      std::fprintf(stderr, "status %d at %lld ms\n", int(status), static_cast<long long>(since.elapsed()));
    });
    QObject::connect(&player, &QMediaPlayer::positionChanged, [&](qint64 at) {
      std::fprintf(stderr, "position %lld at %lld ms\n", static_cast<long long>(at), static_cast<long long>(since.elapsed()));
    });
  }
  ears.press();
  since.start();
  player.setSource(QUrl::fromLocalFile(mp3));
  player.play();
  return report(ears.wait(10000));
}

int runApp(const QString& mp3) {
  QFile file(mp3);
  if (!file.open(QIODevice::ReadOnly)) return 2;
  const QByteArray bytes = file.readAll();
  PlatformRegistry::global().registerPlugin(QStringLiteral("AudioPlayerPlugin"),
                                            std::make_shared<QtAudioPlayerPlugin>(QtAudioRecorderPlugin::moduleFile()));
  FakeBackend backend;
  CallsBackend calls(backend);
  calls.setCall(CallsBackend::call(QStringLiteral("c1")));
  calls.setRecording(QStringLiteral("c1"), bytes);
  Container container(calls.overrides());
  QWidget window;
  container.attachTo(&window);
  auto* player = new RecordingPlayer(QStringLiteral("c1"), 65, &window);
  window.show();
  Ears ears;
  ears.press();
  player->findChild<QAbstractButton*>(QStringLiteral("recording-play"))->click();
  const int code = report(ears.wait(10000));
  delete player;
  return code;
}

qint64 median(QList<qint64> values) {
  std::sort(values.begin(), values.end());
  return values.isEmpty() ? -1 : values[values.size() / 2];
}

int runBench(const QString& program, int rounds) {
  test::PulseNullSink pulse;
  QString why;
  if (!pulse.start(&why)) {
    std::fprintf(stderr, "no audio server: %s\n", qPrintable(why));
    return 1;
  }
  QTemporaryDir dir;
  const QString mp3 = dir.filePath(QStringLiteral("recording.mp3"));
  // 65 s at 128 kbit/s: about 1 MB.
  if (!test::makeToneMp3(mp3, 65, 128)) {
    std::fprintf(stderr, "ffmpeg made no recording\n");
    return 1;
  }
  std::printf("recording: %lld bytes\n", static_cast<long long>(QFileInfo(mp3).size()));
  QMap<QString, QList<qint64>> figures;
  for (int round = 0; round < rounds; ++round) {
    for (const QString& mode : {QStringLiteral("app"), QStringLiteral("bare")}) {
      QProcess child;
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert(QStringLiteral("PULSE_SERVER"), pulse.server());
      env.insert(QStringLiteral("QT_MEDIA_BACKEND"), QStringLiteral("ffmpeg"));
      env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
      env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
      child.setProcessEnvironment(env);
      child.start(program, {QStringLiteral("--child"), mode, mp3});
      if (!child.waitForFinished(60000)) child.kill();
      const QString out = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
      std::printf("round %d %s: %s\n", round + 1, qPrintable(mode), qPrintable(out));
      if (out.startsWith(QStringLiteral("audible-ms "))) figures[mode] << out.mid(11).toLongLong();
    }
  }
  for (const QString& mode : figures.keys())
    std::printf("%s median %lld ms over %lld rounds (min %lld, max %lld)\n", qPrintable(mode), static_cast<long long>(median(figures[mode])),
                static_cast<long long>(figures[mode].size()), static_cast<long long>(*std::min_element(figures[mode].begin(), figures[mode].end())),
                static_cast<long long>(*std::max_element(figures[mode].begin(), figures[mode].end())));
  return 0;
}

}  // namespace
}  // namespace vemba

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() == 4 && args[1] == QStringLiteral("--child"))
    return args[2] == QStringLiteral("app") ? vemba::runApp(args[3]) : vemba::runBare(args[3]);
  const int rounds = args.size() > 1 ? std::max(1, args[1].toInt()) : 5;
  return vemba::runBench(app.applicationFilePath(), rounds);
}
