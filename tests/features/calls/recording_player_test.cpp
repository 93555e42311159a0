/*
 * Tests playback of a call recording in two halves: the player widget over fake audio, and the
 * files behind the platform player on a real disk. In the first half a button press starts a
 * download, the bytes are loaded into a fake audio, and a shared log keeps the loads, seeks,
 * speeds and disposals. Time moves by hand there, so the clock must be advanced or flushed before
 * a result is read. The second half needs no widget and checks names, permissions and clean-up in
 * temporary folders.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include "core/utils/debug_log.h"
#include "core/widgets/palette_text.h"
#include "features/calls/data/call_audio.h"
#include "features/calls/presentation/recording_player.h"
#include "calls_fixture.h"

namespace vemba::calls_test {
namespace {

// A player inside a window whose container is the fixture's.
class RecordingPlayerTest : public CallsFixture {
protected:
  // The container is attached before a player exists, so that one made later under this window can
  // find it.
  RecordingPlayerTest() {
    container.attachTo(&window);
    http->on("GET", "/v1/calls/c1/recording", Reply::text(200, QByteArray(1200, 'm'), "audio/mpeg"));
  }
  // The window is the parent and owns the player; the pointer kept here is for looking it up.
  RecordingPlayer* make(std::optional<int> seconds) {
    player = new RecordingPlayer(QStringLiteral("c1"), seconds, &window);
    return player;
  }
  QString text(const char* name) { return player->findChild<PaletteText*>(name)->text(); }
  // Asks isHidden because most tests leave the window unshown, and isVisible would then be false
  // for each child.
  bool showing(const char* name) { return !player->findChild<QWidget*>(name)->isHidden(); }
  // A click just starts the work. Moving the clock on lets the download and the load finish before
  // the test looks.
  void press(const char* name) {
    player->findChild<QAbstractButton*>(name)->click();
    clock.advance(100ms);
  }
  // The audio made most recently. There is none until play has been pressed, so calling this
  // earlier is a mistake in the test.
  FakeCallAudio& audio() { return **audios.last; }

  // Belongs to the derived class, so the window and its player are destroyed while the container
  // in the base still exists.
  QWidget window;
  RecordingPlayer* player = nullptr;
};

TEST_F(RecordingPlayerTest, TheGivenLengthShowsUntilTheRecordingsOwnIsLoaded) {
  make(95);
  // 95 seconds is one minute and 35. Once loaded, the audio's own length replaces it, even though
  // it is shorter.
  EXPECT_EQ(text("recording-length"), QStringLiteral("1:35"));
  EXPECT_EQ(text("recording-position"), QStringLiteral("0:00"));
  EXPECT_TRUE(http->requests().isEmpty()) << "nothing loads before play";
  EXPECT_EQ(player->speedLabel(), QStringLiteral("1×"));
  press("recording-play");
  EXPECT_EQ(audios.log->loads, QList<QString>{"c1"});
  EXPECT_EQ(text("recording-length"), QStringLiteral("1:30")) << "the loaded length";
  EXPECT_TRUE(player->playing());
  EXPECT_EQ(events(), QStringList{"call_recording_played"});
  EXPECT_EQ(propertiesOf("call_recording_played"), (Json{{"call_id", "c1"}}));
  // Positions are in milliseconds: 61000 is one minute and one second. The report is delivered
  // with the flush that follows.
  audio().reach(AudioTime(61000));
  clock.flush();
  EXPECT_EQ(text("recording-position"), QStringLiteral("1:01"));
  press("recording-play");
  EXPECT_FALSE(player->playing());
  EXPECT_EQ(audios.log->pauses, 1);
}

TEST_F(RecordingPlayerTest, WithoutAnyLengthTheScrubberRestsAndNoTotalShows) {
  // Set before play, because the length is taken from the load.
  audios.log->length = std::nullopt;
  make(std::nullopt);
  EXPECT_FALSE(showing("recording-length"));
  press("recording-play");
  auto* scrubber = player->findChild<QSlider*>("recording-scrubber");
  EXPECT_FALSE(scrubber->isEnabled());
  EXPECT_FALSE(showing("recording-length"));
  audio().reach(AudioTime(5000));
  clock.flush();
  // With no length there is no scale to move along, so the reported position and the seek are both
  // ignored: the position stays at 0 and the audio receives no seek.
  player->seekTo(AudioTime(3000));
  clock.flush();
  EXPECT_EQ(player->shownPosition(), AudioTime(0));
  EXPECT_TRUE(audios.log->seeks.isEmpty());
}

TEST_F(RecordingPlayerTest, SpeedsTurnRoundAndTheShownOneIsAppliedAfterLoading) {
  make(95);
  QStringList labels;
  // The third press comes back to 1×, which leaves the player at its starting speed for the next
  // part.
  for (int i = 0; i < 3; ++i) {
    press("recording-speed");
    labels << player->findChild<QAbstractButton*>("recording-speed")->text();
  }
  EXPECT_EQ(labels, (QStringList{"1.5×", "2×", "1×"}));
  press("recording-speed");
  press("recording-play");
  // The press before play changed just the label, as there was no audio to tell. Loading then
  // passes on 1.5 once, and later presses reach the audio directly.
  EXPECT_EQ(audios.log->speeds, QList<double>{1.5}) << "given to the player once it is loaded";
  press("recording-speed");
  EXPECT_EQ(audios.log->speeds, (QList<double>{1.5, 2.0}));
}

TEST_F(RecordingPlayerTest, AFailureShowsItsLineAndPlayTriesAgain) {
  // Two replies serve three requests; the last one is repeated.
  http->on("GET", "/v1/calls/c1/recording", {Reply::status(404), Reply::text(200, "mp3", "audio/mpeg")});
  // The 404 ends the first try before a load, so this single failing load is used up by the
  // second.
  audios.log->failingLoads = 1;
  make(95);
  EXPECT_FALSE(showing("recording-failed"));
  press("recording-play");
  EXPECT_TRUE(showing("recording-failed"));
  EXPECT_FALSE(player->loading());
  press("recording-play");
  EXPECT_TRUE(showing("recording-failed")) << "the bytes came but were no audio";
  // The first try made no audio, so the one disposal belongs to the second. A failed audio is
  // dropped and not used again.
  EXPECT_EQ(audios.log->disposes, 1) << "the player made for them went";
  press("recording-play");
  EXPECT_FALSE(showing("recording-failed"));
  EXPECT_TRUE(player->playing());
  EXPECT_EQ(http->requestsTo("GET", "/v1/calls/c1/recording").size(), 3) << "downloaded again each time";
  // The event counts presses of play, not successful starts, so both failures are included.
  EXPECT_EQ(events(), (QStringList{"call_recording_played", "call_recording_played", "call_recording_played"}));
}

TEST_F(RecordingPlayerTest, TheEndRewindsAndTheKeysPlayAndMove) {
  make(95);
  window.show();
  player->setFocus();
  QTest::keyClick(player, Qt::Key_Space);
  clock.advance(100ms);
  EXPECT_TRUE(player->playing()) << "Space plays";
  // Gives the arrow key a starting point, so that the seek can be compared with it.
  audio().reach(AudioTime(40000));
  clock.flush();
  auto* scrubber = player->findChild<QSlider*>("recording-scrubber");
  QTest::keyClick(scrubber, Qt::Key_Right);
  clock.flush();
  ASSERT_FALSE(audios.log->seeks.isEmpty());
  EXPECT_GT(audios.log->seeks.last(), AudioTime(40000)) << "an arrow moves on";
  audio().end();
  clock.flush();
  // Reaching the end stops playback and also seeks to 0. Without that seek the next Space would
  // start from the end of the recording.
  EXPECT_FALSE(player->playing());
  EXPECT_EQ(player->shownPosition(), AudioTime(0));
  EXPECT_EQ(audios.log->seeks.last(), AudioTime(0)) << "paused at the start, ready again";
  QTest::keyClick(player, Qt::Key_Space);
  clock.flush();
  EXPECT_TRUE(player->playing());
}

TEST_F(RecordingPlayerTest, ThePlayerGoesWithTheViewAndAFailingDisposeIsOnlyLogged) {
  make(95);
  press("recording-play");
  audios.log->failingDispose = true;
  // Has to be listening before the delete, which is when the line is written.
  DebugLogCapture log;
  // Deleting the player here also takes it out of the window's children, so the window will not
  // delete it again. Disposal happens during the delete, with no clock step, and its failure must
  // not escape.
  delete player;
  EXPECT_EQ(audios.log->disposes, 1);
  EXPECT_TRUE(log.contains(QStringLiteral("recording: dispose failed: device gone")));
}

// ---- the platform player's files

// An AudioPlayer that plays nothing but remembers the file it was given and what it held then.
class FilePlayer : public AudioPlayer {
public:
  QString path;
  QByteArray bytes;
  // Reads the file at once, since its owner removes it later. The fixed length of 1000 lets a test
  // see that it is passed back through load.
  QCoro::Task<std::optional<AudioTime>> setFile(QString file) override {
    path = file;
    QFile f(file);
    if (f.open(QIODevice::ReadOnly)) bytes = f.readAll();
    co_return AudioTime(1000);
  }
  void play() override { states_.add({true, false}); }
  void pause() override { states_.add({false, false}); }
  QCoro::Task<> seek(AudioTime) override { co_return; }
  void setSpeed(double) override {}
  Broadcast<AudioTime> positions() override { return positions_; }
  Broadcast<State> states() override { return states_; }
  Broadcast<State> states_;
  Broadcast<AudioTime> positions_;
};

// Returns the permission bits, or -1 if there is nothing at the path. lstat looks at a link
// itself, so a link cannot pass with the mode of its target.
int modeOf(const QString& path) {
  struct stat info {};
  return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

// The server's id never picks the file, the file is the user's own, and two players of one call keep
// a file each until each goes.
TEST(PlayerCallAudioTest, EachPlayerPlaysFromAFileOfItsOwnInAPrivateFolder) {
  QTemporaryDir base;
  const std::optional<QString> folder = CallRecordingFiles::folderIn(base.path());
  ASSERT_TRUE(folder);
  EXPECT_EQ(modeOf(*folder), 0700);

  // The plain pointers stay behind to read what was loaded. Ownership moves to the two audios
  // below, so they must not be used after those are gone.
  auto* first = new FilePlayer;
  auto* second = new FilePlayer;
  PlayerCallAudio a(std::unique_ptr<AudioPlayer>(first), *folder);
  auto b = std::make_unique<PlayerCallAudio>(std::unique_ptr<AudioPlayer>(second), *folder);
  // Used as a file name, this id would climb out of the folder.
  const QString id = QStringLiteral("../x/y");
  EXPECT_EQ(testing::start(a.load(id, "first"))->value, std::optional<AudioTime>(AudioTime(1000)));
  testing::start(b->load(id, "second"));
  for (const QString& file : {a.file(), b->file()}) {
    EXPECT_EQ(QFileInfo(file).absolutePath(), QDir(*folder).absolutePath()) << file.toStdString();
    EXPECT_FALSE(QFileInfo(file).fileName().contains(u'x')) << "no part of the id names it";
    EXPECT_EQ(modeOf(file), 0600);
  }
  EXPECT_NE(a.file(), b->file());
  // Both loads used the same id, so equal names would have let the second overwrite the first.
  EXPECT_EQ(first->bytes, "first");
  EXPECT_EQ(second->bytes, "second");
  // Shows that nothing was written beside the folder, where the id's leading dots would have
  // pointed.
  EXPECT_EQ(QDir(base.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"vemba-recordings"});
  EXPECT_EQ(QDir(*folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 2) << "nothing but the two files";

  // The paths are copied first, because b is gone by the time they are checked.
  const QString kept = a.file();
  const QString gone = b->file();
  b->dispose();
  b.reset();
  EXPECT_FALSE(QFile::exists(gone));
  EXPECT_TRUE(QFile::exists(kept)) << "the other player's file stays";
  a.dispose();
  EXPECT_FALSE(QFile::exists(kept));

  // What a run that ended unexpectedly left goes when the folder is emptied.
  QFile left(QDir(*folder).absoluteFilePath("recording-left.mp3"));
  ASSERT_TRUE(left.open(QIODevice::WriteOnly));
  left.close();
  // Both players have removed their own files by now, so the leftover is the one thing in the
  // folder.
  CallRecordingFiles::empty(*folder);
  EXPECT_TRUE(QDir(*folder).isEmpty());
}

TEST(PlayerCallAudioTest, AFolderThatIsNotTheUsersOwnIsRefused) {
  QTemporaryDir base, elsewhere;
  // The link leads to a real folder of the same user, so being a link is reason enough to refuse
  // it.
  ASSERT_TRUE(QFile::link(elsewhere.path(), base.filePath("vemba-recordings")));
  EXPECT_EQ(CallRecordingFiles::folderIn(base.path()), std::nullopt) << "a link is never followed";
  QTemporaryDir open;
  // The mode is then set outright, so the start at 0755 does not depend on the umask. A plain
  // folder that is too open is still accepted, but its mode is narrowed to 0700.
  ASSERT_TRUE(QDir(open.path()).mkdir("vemba-recordings"));
  ::chmod(QFile::encodeName(open.filePath("vemba-recordings")).constData(), 0755);
  ASSERT_TRUE(CallRecordingFiles::folderIn(open.path()));
  EXPECT_EQ(modeOf(open.filePath("vemba-recordings")), 0700) << "narrowed to the user";
}

}  // namespace
}  // namespace vemba::calls_test
