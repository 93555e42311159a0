#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <iostream>
#include <numbers>

#include "core/utils/json.h"
#include "features/dictation/data/device_voice_recorder.h"
#include "features/dictation/data/recording_files.h"
#include "plugins/qt_audio_recorder_plugin.h"
#include "support/pulse_server.h"
#include "support/run_task.h"

namespace vemba {
namespace {

bool inCi() { return qEnvironmentVariable("CI") == QStringLiteral("true"); }

// A PulseAudio server of the test's own whose microphone is a pipe source: what the test writes into the
// pipe is what it hears. (Qt lists no monitor sources, so a null sink's monitor is not offered as an
// input, and a remapped or virtual source over that monitor delivers no samples on PulseAudio 16.)
class PulseMicrophone {
public:
  bool start(QString* why) {
    return server_.start({QStringLiteral("module-pipe-source source_name=vemba_test_mic file=%1 format=s16le rate=16000 channels=1")
                              .arg(server_.filePath(QStringLiteral("mic.fifo")))},
                         {{QStringLiteral("set-default-source"), QStringLiteral("vemba_test_mic")}}, why);
  }
  ~PulseMicrophone() {
    if (player_.state() != QProcess::NotRunning) {
      player_.kill();
      player_.waitForFinished(2000);
    }
  }
  QString server() const { return server_.server(); }

  // Feeds a 440 Hz tone at half of full scale into the microphone, 100 ms at a time at about the pace of
  // real time: the pipe source reads as fast as it is written, so a tone written at once would be heard
  // before the recording begins.
  bool playTone() {
    QByteArray pcm;
    for (int i = 0; i < 1600; ++i) {
      const auto sample = qint16(16384 * std::sin(2 * std::numbers::pi * 440 * i / 16000.0));
      pcm.append(reinterpret_cast<const char*>(&sample), 2);
    }
    QFile tone(server_.filePath(QStringLiteral("tone.raw")));
    if (!tone.open(QIODevice::WriteOnly) || tone.write(pcm) != pcm.size()) return false;
    tone.close();
    // Through a child, so the pipe's back-pressure never blocks the test's event loop.
    player_.start(QStringLiteral("sh"),
                  {QStringLiteral("-c"), QStringLiteral("while :; do cat \"$0\"; sleep 0.1; done > \"$1\""),
                   tone.fileName(), server_.filePath(QStringLiteral("mic.fifo"))});
    return player_.waitForStarted(5000);
  }

private:
  test::PulseServer server_;
  QProcess player_;
};

Json probe(const QString& path) {
  QProcess ffprobe;
  ffprobe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                 QStringLiteral("stream=codec_name,profile,sample_rate,channels:format=format_name,duration"),
                 QStringLiteral("-of"), QStringLiteral("json"), path});
  if (!ffprobe.waitForFinished(10000)) return Json();
  return Json::parse(ffprobe.readAllStandardOutput().toStdString(), nullptr, false);
}

TEST(QtAudioRecorderPluginTest, LevelOfSamples) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(QtAudioRecorderPlugin::dbfsOf(QByteArray()), -inf);
  EXPECT_EQ(QtAudioRecorderPlugin::dbfsOf(QByteArray(200, '\0')), -inf);
  QByteArray full;
  for (int i = 0; i < 100; ++i) {
    const qint16 s = i % 2 ? 32767 : -32768;
    full.append(reinterpret_cast<const char*>(&s), 2);
  }
  EXPECT_NEAR(QtAudioRecorderPlugin::dbfsOf(full), 0.0, 0.01);
}

// The media module the recorder loads at its first use is where the programs look for it, and without it
// (missing, or not a module) there is no microphone: nothing is offered, a start fails, the rest are no-ops.
TEST(QtAudioRecorderPluginTest, WithoutItsMediaModuleTheRecorderRefusesCleanly) {
  EXPECT_TRUE(QFile::exists(QtAudioRecorderPlugin::moduleFile())) << QtAudioRecorderPlugin::moduleFile().toStdString();
  QTemporaryDir dir;
  QFile junk(dir.filePath(QStringLiteral("libjunk.so")));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a module");
  junk.close();
  const struct {
    const char* what;
    QString module;
  } cases[] = {
      {"missing", dir.filePath(QStringLiteral("libvemba_media.so"))},
      {"not a module", junk.fileName()},
      {"a library that is no Qt plugin", QStringLiteral(VEMBA_NOT_A_MODULE)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto plugin = std::make_shared<QtAudioRecorderPlugin>(c.module);
    EXPECT_FALSE(runTask(plugin->hasPermission()));
    try {
      runTask(plugin->start(dir.filePath(QStringLiteral("x.m4a")), AudioRecordConfig{}));
      ADD_FAILURE() << "started without its module";
    } catch (const AudioRecorderError& e) {
      EXPECT_NE(std::string(e.what()).find("media module"), std::string::npos) << e.what();
    }
    EXPECT_EQ(runTask(plugin->stop()), std::nullopt);
    runTask(plugin->cancel());
  }
}

// A real two-second recording from a real audio server, checked with ffprobe.
// The recording runs in a child process: now and then (seen twice in forty runs on a loaded machine)
// Qt 6.4's FFmpeg backend blocks or aborts inside QMediaRecorder::record() while it opens the PulseAudio
// stream, out of reach of the recorder's own time limits. A child that hangs or crashes is given one more
// try with a fresh audio server; a child that fails its checks fails the test.
TEST(QtAudioRecorderPluginTest, RecordsAacInM4aFromARealInput) {
  if (!qEnvironmentVariableIsEmpty("VEMBA_AUDIO_CHILD")) GTEST_SKIP() << "child run";
  if (!qEnvironmentVariableIsEmpty("VEMBA_AUDIO_RECORDING")) GTEST_SKIP() << "recording child run";
  for (int attempt = 1;; ++attempt) {
    PulseMicrophone pulse;
    QString why;
    if (!pulse.start(&why)) {
      if (inCi()) FAIL() << why.toStdString();
      GTEST_SKIP() << why.toStdString();
    }
    ASSERT_TRUE(pulse.playTone());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VEMBA_AUDIO_RECORDING"), QStringLiteral("1"));
    env.insert(QStringLiteral("PULSE_SERVER"), pulse.server());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=QtAudioRecorderPluginTest.RecordingChild")});
    const bool finished = child.waitForFinished(45000);
    if (!finished) {
      child.kill();
      child.waitForFinished(5000);
    }
    const QString output = QString::fromLocal8Bit(child.readAll());
    const bool crashed = finished && child.exitStatus() == QProcess::CrashExit;
    if ((!finished || crashed) && attempt < 2) {
      std::cout << "[recorder] the media backend " << (finished ? "crashed" : "hung") << "; once more\n"
                << output.toStdString() << std::endl;
      continue;
    }
    ASSERT_TRUE(finished) << "the recording hung twice\n" << output.toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    std::cout << output.toStdString() << std::endl;
    return;
  }
}

// The recording itself, run by the test above in a child process with the audio server it started.
TEST(QtAudioRecorderPluginTest, RecordingChild) {
  if (qEnvironmentVariableIsEmpty("VEMBA_AUDIO_RECORDING")) GTEST_SKIP() << "run by RecordsAacInM4aFromARealInput";
  QtAudioRecorderPlugin::useFfmpegBackend();
  auto plugin = std::make_shared<QtAudioRecorderPlugin>();
  ASSERT_TRUE(runTask(plugin->hasPermission()));

  QTemporaryDir base;
  DeviceVoiceRecorder recorder([plugin] { return plugin; }, [&] { return RecordingFiles::privateFolder(base.path()); });
  QList<double> levels;
  auto sub = recorder.levels().listen([&](const double& v) { levels << v; });
  ASSERT_TRUE(runTask(recorder.start()));
  // Two seconds from the first sound taken: on a loaded machine the backend opens the audio stream
  // a second or more after start() returns (0.9 s of a two-second wait was recorded once).
  // (The levels are read on a timer: the first loud one is the tone coming in.)
  ASSERT_TRUE(QTest::qWaitFor([&] { return !levels.isEmpty() && levels.last() > 0.5; }, 20000))
      << "the tone never came in";
  QTest::qWait(2000);  // the recording itself takes real time
  std::shared_ptr<VoiceClip> clip = runTask(recorder.stop());
  ASSERT_TRUE(clip);
  EXPECT_TRUE(clip->path().startsWith(base.path()));

  const Json info = probe(clip->path());
  ASSERT_TRUE(info.is_object()) << info.dump();
  const Json& stream = info["streams"][0];
  EXPECT_NE(info["format"]["format_name"].get<std::string>().find("m4a"), std::string::npos);
  EXPECT_EQ(stream["codec_name"], "aac");
  // Qt 6.4's FFmpeg encoder takes the rate and channel count of the input device rather than the
  // recorder's settings: the input here runs at 16 kHz; Qt opens it with two channels.
  EXPECT_EQ(stream["sample_rate"], "16000");
  EXPECT_GE(stream["channels"].get<int>(), 1);
  EXPECT_GT(std::stod(info["format"]["duration"].get<std::string>()), 1.0);
  std::cout << "[recorder] " << info.dump() << std::endl;

  EXPECT_GE(levels.size(), 15);
  EXPECT_GT(*std::max_element(levels.begin(), levels.end()), 0.7);  // the tone is about -9 dBFS
  runTask(clip->delete_());
  EXPECT_FALSE(QFile::exists(clip->path()));
}

// Without an audio server the microphone is refused. Qt Multimedia looks the server up once per
// process, so this runs in a child process of its own.
TEST(QtAudioRecorderPluginTest, WithoutAnAudioServerRecordingIsRefused) {
  if (qEnvironmentVariableIsEmpty("VEMBA_AUDIO_CHILD")) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VEMBA_AUDIO_CHILD"), QStringLiteral("1"));
    QTemporaryDir nowhere;
    env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + nowhere.filePath(QStringLiteral("none")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), nowhere.path());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=QtAudioRecorderPluginTest.WithoutAnAudioServerRecordingIsRefused")});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
    return;
  }
  QtAudioRecorderPlugin::useFfmpegBackend();
  auto plugin = std::make_shared<QtAudioRecorderPlugin>();
  EXPECT_FALSE(runTask(plugin->hasPermission()));
  QTemporaryDir base;
  DeviceVoiceRecorder recorder([plugin] { return plugin; }, [&] { return RecordingFiles::privateFolder(base.path()); });
  // No input at all: the dictation asks for a microphone to be connected.
  EXPECT_THROW(runTask(recorder.start()), NoMicrophone);
  // Refused by the loaded module for want of an input, not for want of the module.
  try {
    runTask(plugin->start(base.filePath(QStringLiteral("x.m4a")), AudioRecordConfig{}));
    ADD_FAILURE() << "started without an audio server";
  } catch (const AudioRecorderError& e) {
    EXPECT_STREQ(e.what(), "no audio input");
  }
}

}  // namespace
}  // namespace vemba
