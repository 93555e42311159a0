#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <iostream>

#include "core/network/api_exception.h"
#include "core/platform/platform_registry.h"
#include "features/calls/data/call_audio.h"
#include "features/calls/presentation/recording_player.h"
#include "plugins/qt_audio_player_plugin.h"
#include "plugins/qt_audio_recorder_plugin.h"
#include "support/calls_backend.h"
#include "support/fake_backend.h"
#include "support/pulse_server.h"
#include "support/require_peer.h"

namespace vemba {
namespace {

bool mapped(const char* library) {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

// Without its module there is no player, and nothing is loaded until the first player is asked for.
TEST(QtAudioPlayerPluginTest, WithoutItsMediaModuleThereIsNoPlayer) {
  QTemporaryDir dir;
  QFile junk(dir.filePath(QStringLiteral("libjunk.so")));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a module");
  junk.close();
  for (const QString& module : {dir.filePath(QStringLiteral("libvemba_media.so")), junk.fileName(), QStringLiteral(VEMBA_NOT_A_MODULE)}) {
    QtAudioPlayerPlugin plugin(module);
    EXPECT_FALSE(plugin.loaded());
    try {
      plugin.create();
      ADD_FAILURE() << "a player without its module: " << module.toStdString();
    } catch (const AppException& e) {
      EXPECT_EQ(e.message(), QStringLiteral("This computer can't play recordings."));
    }
    EXPECT_FALSE(plugin.loaded());
  }
}

// A real recording (an MP3 ffmpeg makes) played by Qt Multimedia into a null sink of an audio server the
// test starts; what the sink's monitor carries must be sound. The playing runs in a child process, which
// Qt Multimedia points at that server once: two recording players of one call, each through the app's
// own path (the call's recording from a back-end on 127.0.0.1, the registered player plugin), both to
// the end.
TEST(QtAudioPlayerPluginTest, TwoPlayersOfOneCallPlayItsRecordingAloudToTheEnd) {
  if (!qEnvironmentVariableIsEmpty("VEMBA_PLAYER_CHILD")) GTEST_SKIP() << "child run";
  test::PulseNullSink pulse;
  QString why;
  REQUIRE_PEER(pulse.start(&why), why);
  QTemporaryDir dir;
  const QString mp3 = dir.filePath(QStringLiteral("tone.mp3"));
  REQUIRE_PEER(test::makeToneMp3(mp3, 2.0), QStringLiteral("ffmpeg made no recording"));
  ASSERT_TRUE(pulse.listen());

  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("VEMBA_PLAYER_CHILD"), mp3);
  env.insert(QStringLiteral("PULSE_SERVER"), pulse.server());
  env.insert(QStringLiteral("QT_MEDIA_BACKEND"), QStringLiteral("ffmpeg"));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=QtAudioPlayerPluginTest.PlayingChild")});
  // The parent's event loop keeps reading the monitor while the child plays.
  ASSERT_TRUE(QTest::qWaitFor([&] { return child.state() == QProcess::NotRunning; }, 60000));
  const QString output = QString::fromLocal8Bit(child.readAll());
  pulse.stopListening();
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
  // Two seconds of tone from each player, at least one second of it heard above the noise floor.
  const int loud = test::PulseNullSink::loudSamples(pulse.heard());
  EXPECT_GT(loud, test::PulseNullSink::kRate) << "heard " << pulse.heard().size() / 2 << " samples";
  std::cout << "[player] heard " << pulse.heard().size() / 2 << " samples, " << loud << " loud" << std::endl;
}

// The playing itself, run by the test above in a child process pointed at its audio server.
TEST(QtAudioPlayerPluginTest, PlayingChild) {
  const QString mp3 = qEnvironmentVariable("VEMBA_PLAYER_CHILD");
  if (mp3.isEmpty()) GTEST_SKIP() << "run by TwoPlayersOfOneCallPlayItsRecordingAloudToTheEnd";
  QFile file(mp3);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();

  auto plugin = std::make_shared<QtAudioPlayerPlugin>(QtAudioRecorderPlugin::moduleFile());
  PlatformRegistry::global().registerPlugin(QStringLiteral("AudioPlayerPlugin"), plugin);
  EXPECT_FALSE(mapped("libvemba_media")) << "nothing of the player before the first play";
  EXPECT_FALSE(mapped("libQt6Multimedia"));

  FakeBackend backend;
  CallsBackend calls(backend);
  const QString id = QStringLiteral("../x/y");
  calls.setCall(CallsBackend::call(id));
  calls.setRecording(id, bytes);
  Container container(calls.overrides());
  QWidget window;
  container.attachTo(&window);
  auto* card = new RecordingPlayer(id, 2, &window);
  auto* page = new RecordingPlayer(id, 2, &window);
  for (RecordingPlayer* player : {card, page}) player->findChild<QAbstractButton*>(QStringLiteral("recording-play"))->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return card->playing() && page->playing(); }, 15000))
      << "failed: " << card->failed() << page->failed();
  EXPECT_TRUE(mapped("libvemba_media"));
  EXPECT_TRUE(plugin->loaded());
  const std::optional<QString> folder = container.read(callRecordingsFolderProvider);
  ASSERT_TRUE(folder);
  EXPECT_EQ(QDir(*folder).entryList(QDir::Files).size(), 2) << "a file for each player";
  ASSERT_TRUE(card->length());
  EXPECT_NEAR(double(card->length()->count()), 2000, 150) << "the recording's own length";
  // Both play to the end: paused again at the start.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !card->playing() && !page->playing(); }, 15000));
  EXPECT_EQ(card->shownPosition(), AudioTime(0));
  EXPECT_EQ(page->shownPosition(), AudioTime(0));
  EXPECT_FALSE(card->failed() || page->failed());
  delete card;
  delete page;
  EXPECT_TRUE(QDir(*folder).entryList(QDir::Files).isEmpty()) << "each file went with its player";
}

}  // namespace
}  // namespace vemba
