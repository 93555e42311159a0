/*
 * Takes the voice recorder through start, stop and cancel with a scripted platform recorder but
 * real files in a temporary directory. Start prepares a file in a private folder and gives its
 * path to the platform; stop turns that file into a clip, and cancel throws it away. Tests look
 * into the folder afterwards to see that no recording is left behind. The last test checks the
 * folder and file rules directly.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>
#include <cmath>
#include <limits>

#include "features/dictation/data/device_voice_recorder.h"
#include "features/dictation/data/recording_files.h"
#include "support/fake_audio_recorder.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

namespace vemba {
namespace {

// The recorder gets its platform and folder through functions that read this fixture, so the
// fixture must outlive it.
class DeviceRecorderTest : public ::testing::Test {
protected:
  std::optional<QString> folder() { return RecordingFiles::privateFolder(base.path()); }
  DeviceVoiceRecorder make() {
    return DeviceVoiceRecorder([this] { return platform; }, [this] { return folder(); });
  }
  // Also empty when the folder was never made, as QDir lists nothing for a missing directory.
  QStringList files() { return QDir(base.filePath(QStringLiteral("vemba-dictation"))).entryList(QDir::Files); }

  FakeClock clock;
  QTemporaryDir base;
  std::shared_ptr<FakeAudioRecorder> platform = std::make_shared<FakeAudioRecorder>();
};

TEST(LevelForTest, MapsDecibelsToLevels) {
  const double inf = std::numeric_limits<double>::infinity();
  // Between the limits the level is 1 + dB / 60: -30 gives 0.5 and -15 gives 0.75. The result is
  // held between 0.05 and 1, so -60 gives 0.05 and not 0, and 3 gives 1. NaN counts as silence.
  for (auto [db, level] : {std::pair{-inf, 0.05},
                           {std::nan(""), 0.05},
                           {-90.0, 0.05},
                           {-60.0, 0.05},
                           {-30.0, 0.5},
                           {-15.0, 0.75},
                           {0.0, 1.0},
                           {3.0, 1.0}}) {
    EXPECT_DOUBLE_EQ(levelFor(db), level) << db;
  }
}

TEST_F(DeviceRecorderTest, RecordsInThePrivateFolderAndYieldsTheClip) {
  DeviceVoiceRecorder recorder = make();
  ASSERT_TRUE(runTask(recorder.start()));
  ASSERT_TRUE(platform->path.has_value());
  const QFileInfo file(*platform->path);
  EXPECT_EQ(file.absolutePath(), *folder());
  EXPECT_TRUE(file.fileName().startsWith(QStringLiteral("vemba_dictation_")));
  EXPECT_TRUE(file.fileName().endsWith(QStringLiteral(".m4a")));
  // The masked bits must all be off: neither the group nor other users may read the recording.
  EXPECT_EQ(file.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
  EXPECT_EQ(*platform->config, (AudioRecordConfig{16000, 1, 32000, false, false, false}));
  std::shared_ptr<VoiceClip> clip = runTask(recorder.stop());
  ASSERT_TRUE(clip);
  EXPECT_EQ(runTask(clip->bytes()), QByteArray("m4a-bytes"));
  // The file outlives stop, because the clip reads from it. Whoever receives the clip has to
  // delete it.
  runTask(clip->delete_());
  EXPECT_TRUE(files().isEmpty());
}

TEST_F(DeviceRecorderTest, StopOutcomes) {
  struct Case {
    const char* name;
    QByteArray written;
    // Two levels: an empty outer value scripts no report, while an outer value holding an empty
    // inner one scripts a stop that names no path.
    std::optional<std::optional<QString>> reports;
    bool clip;
  };
  for (const Case& c :
       {Case{"no path reported: the remembered file", "abc", std::optional<QString>(), true},
        Case{"empty file: deleted, nothing", "", std::nullopt, false},
        Case{"reported file missing", "abc", std::optional<QString>(QStringLiteral("/nonexistent/x.m4a")), false}}) {
    SCOPED_TRACE(c.name);
    platform->written = c.written;
    platform->reports = c.reports;
    DeviceVoiceRecorder recorder = make();
    ASSERT_TRUE(runTask(recorder.start()));
    std::shared_ptr<VoiceClip> clip = runTask(recorder.stop());
    EXPECT_EQ(bool(clip), c.clip);
    if (clip) runTask(clip->delete_());
    // Without a clip, stop itself has to clean up. In the last case the reported path does not
    // exist, and the file that start prepared must still be gone.
    EXPECT_TRUE(files().isEmpty());
  }
}

TEST_F(DeviceRecorderTest, RefusedOrFailingMicrophone) {
  platform->permitted = false;
  DeviceVoiceRecorder refused = make();
  EXPECT_FALSE(runTask(refused.start()));
  platform->hasDevice = false;  // not refused: there is nothing to record from
  // Permission is still denied at this point, so a missing device takes precedence over a refusal:
  // an exception where the refusal gave false.
  EXPECT_THROW(runTask(refused.start()), NoMicrophone);
  platform->hasDevice = true;
  platform->permitted = true;
  platform->failsToStart = true;
  DeviceVoiceRecorder failing = make();
  EXPECT_THROW(runTask(failing.start()), AudioRecorderError);
  EXPECT_TRUE(files().isEmpty());  // the prepared file went with the failure
  // With no platform recorder at all, start gives false and stop gives no clip; neither throws.
  DeviceVoiceRecorder none([] { return std::shared_ptr<AudioRecorder>(); }, [this] { return folder(); });
  EXPECT_FALSE(runTask(none.start()));
  EXPECT_FALSE(runTask(none.stop()));
}

TEST_F(DeviceRecorderTest, CancelDiscardsTheFile) {
  DeviceVoiceRecorder recorder = make();
  ASSERT_TRUE(runTask(recorder.start()));
  EXPECT_EQ(files().size(), 1);
  runTask(recorder.cancel());
  EXPECT_EQ(platform->cancels, 1);
  EXPECT_TRUE(files().isEmpty());
  // Stopping after a cancel is allowed and yields nothing.
  EXPECT_FALSE(runTask(recorder.stop()));
}

TEST_F(DeviceRecorderTest, LevelsFollowTheAmplitude) {
  DeviceVoiceRecorder recorder = make();
  QList<double> seen;
  // Listening begins before the recording does, so the stream must already be usable then. The
  // flush below delivers the values.
  auto sub = recorder.levels().listen([&](const double& v) { seen << v; });
  ASSERT_TRUE(runTask(recorder.start()));
  platform->emitAmplitude(-30);
  platform->emitAmplitude(-std::numeric_limits<double>::infinity());
  clock.flush();
  EXPECT_EQ(seen, (QList<double>{0.5, 0.05}));
}

TEST_F(DeviceRecorderTest, FolderIsPrivateAndALinkIsNeverFollowed) {
  const QString dir = base.filePath(QStringLiteral("vemba-dictation"));
  ASSERT_EQ(::mkdir(QFile::encodeName(dir).constData(), 0777), 0);
  // mkdir applies the process umask to its mode, so chmod is needed to really open the folder to
  // everyone. The call to folder() must then narrow it to its owner.
  ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), 0777), 0);
  ASSERT_EQ(folder(), std::optional<QString>(dir));
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(dir).constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);

  // A link planted at the name the next recording would take.
  QTemporaryDir elsewhere;
  const QString target = elsewhere.filePath(QStringLiteral("victim"));
  const QDateTime now = clock.now();
  const QString predictable = dir + QStringLiteral("/vemba_dictation_%1.m4a").arg(now.toMSecsSinceEpoch() * 1000);
  // The link takes the name built from the time now, in microseconds, and create is given that
  // same time. Its target does not exist yet, so a write through the link would create the file
  // and show up in the check below.
  ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(predictable).constData()), 0);
  const std::optional<QString> made = RecordingFiles::create(dir, now);
  ASSERT_TRUE(made.has_value());
  EXPECT_NE(*made, predictable);
  EXPECT_FALSE(QFileInfo(*made).isSymLink());
  EXPECT_FALSE(QFileInfo::exists(target));  // nothing was written through the link

  // A link in place of the folder itself is refused.
  QTemporaryDir other;
  const QString linked = other.filePath(QStringLiteral("vemba-dictation"));
  ASSERT_EQ(::symlink(QFile::encodeName(elsewhere.path()).constData(), QFile::encodeName(linked).constData()), 0);
  // Refused even though the link leads to a usable directory. A second base is needed because the
  // first already holds a real folder of that name.
  EXPECT_FALSE(RecordingFiles::privateFolder(other.path()).has_value());
}

}  // namespace
}  // namespace vemba
