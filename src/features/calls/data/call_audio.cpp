/*
 * Plays a call's recording from a file on disk. load writes the bytes into the recordings folder
 * and gives the path to the platform player, whose position and state reports are passed on
 * through this object's own broadcasts. file_ ties the steps together: load sets it, and dispose
 * or the destructor deletes what it names. dispose lets go of the player, so no playback method
 * may be called after it. The folder provider clears leftovers, and the factory provider joins
 * that folder with the host's players.
 */
#include "features/calls/data/call_audio.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>

#include "core/network/app_exception.h"
#include "core/platform/private_files.h"
#include "core/utils/debug_log.h"
#include "features/auth/domain/auth_providers.h"

namespace vemba {

namespace CallRecordingFiles {

std::optional<QString> folderIn(const QString& base) { return PrivateFiles::ownFolder(base, QStringLiteral("vemba-recordings")); }

std::optional<QString> defaultFolder() {
  for (auto location : {QStandardPaths::RuntimeLocation, QStandardPaths::CacheLocation})
    if (auto folder = folderIn(QStandardPaths::writableLocation(location))) return folder;
  return std::nullopt;
}

QString write(const QString& folder, const QByteArray& bytes) {
  // A name already taken is tried again with fresh random numbers, five times at most; any other
  // failure ends the loop at once and reaches the throw.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const quint64 a = QRandomGenerator::system()->generate64();
    const quint64 b = QRandomGenerator::system()->generate64();
    // Each number is padded to 16 hex digits, so 255 gives "00000000000000ff" and the random part
    // is always 32 digits long.
    const QString path = QDir(folder).absoluteFilePath(QStringLiteral("recording-%1%2.mp3").arg(a, 16, 16, QLatin1Char('0')).arg(b, 16, 16, QLatin1Char('0')));
    switch (PrivateFiles::writeNew(path, bytes)) {
      case PrivateFiles::NewFile::written: return path;
      case PrivateFiles::NewFile::taken: continue;
      case PrivateFiles::NewFile::failed: break;
    }
    // Reached only after a failed write: the break inside the switch leaves the switch alone,
    // while written returns and taken goes on with the loop.
    break;
  }
  throw AppException(QStringLiteral("The recording couldn't be saved for playing."));
}

void empty(const QString& folder) {
  QDir dir(folder);
  // Hidden adds dot files to the listing; subfolders are not listed and stay. A file that can't be
  // removed is passed over without an error.
  for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) dir.remove(name);
}

}  // namespace CallRecordingFiles

PlayerCallAudio::PlayerCallAudio(std::unique_ptr<AudioPlayer> player, QString folder)
    : player_(std::move(player)), folder_(std::move(folder)) {
  // Both listeners capture this, so the subscriptions have to be cancelled before the object goes
  // away.
  positions_ = player_->positions().listen([this](const AudioTime& at) { position_.add(at); });
  // The end wins over playing: a report with both flags set is passed on as ended and not playing.
  states_ = player_->states().listen(
      [this](const AudioPlayer::State& s) { state_.add(State{s.completed, s.playing && !s.completed}); });
}

// Covers a player dropped without dispose, or one whose dispose threw. A failed removal is ignored
// here, as a destructor must not throw.
PlayerCallAudio::~PlayerCallAudio() {
  positions_.cancel();
  states_.cancel();
  if (!file_.isEmpty()) QFile::remove(file_);
}

QCoro::Task<std::optional<AudioTime>> PlayerCallAudio::load(QString, QByteArray bytes) {
  // The name owes nothing to the call's id, so an id can neither pick the path nor meet another
  // player's file.
  const QString path = CallRecordingFiles::write(folder_, bytes);
  // The old file goes only once the new one is written, so a failed write leaves file_ naming a
  // file that still exists.
  if (!file_.isEmpty()) QFile::remove(file_);
  // Set before the player is asked, so a file the player refuses is still removed later.
  file_ = path;
  co_return co_await player_->setFile(path);
}

void PlayerCallAudio::play() { player_->play(); }

void PlayerCallAudio::pause() { player_->pause(); }

QCoro::Task<> PlayerCallAudio::seek(AudioTime position) { co_await player_->seek(position); }

void PlayerCallAudio::setSpeed(double speed) { player_->setSpeed(speed); }

// The player is destroyed before the file is removed, because some platforms refuse to delete a
// file that is still open. When the removal fails, file_ keeps its path and the destructor tries
// once more; a file already gone counts as removed.
void PlayerCallAudio::dispose() {
  positions_.cancel();
  states_.cancel();
  player_.reset();
  if (!file_.isEmpty() && QFile::exists(file_) && !QFile::remove(file_))
    throw AppException(QStringLiteral("couldn't remove ") + file_);
  file_.clear();
}

const Provider<std::optional<QString>> callRecordingsFolderProvider =
    Provider<std::optional<QString>>("callRecordingsFolderProvider", [](Ref& ref) -> std::optional<QString> {
      // The value isn't used: watching it makes a change of user rebuild this provider, which
      // empties the folder.
      ref.watch(currentUidProvider);
      const std::optional<QString> folder = CallRecordingFiles::defaultFolder();
      if (!folder) return std::nullopt;
      // What another user (or a run that ended unexpectedly) left goes now, and this user's goes with them.
      CallRecordingFiles::empty(*folder);
      ref.onDispose([path = *folder] { CallRecordingFiles::empty(path); });
      return folder;
    });

const Provider<CallAudioFactory> callAudioFactoryProvider =
    Provider<CallAudioFactory>("callAudioFactoryProvider", [](Ref& ref) -> CallAudioFactory {
      const std::optional<QString> folder = ref.watch(callRecordingsFolderProvider);
      // The checks run when a player is asked for, so reading this provider doesn't throw on a
      // computer without a player or folder.
      return [folder]() -> std::unique_ptr<CallAudio> {
        std::shared_ptr<AudioPlayers> players = PlatformRegistry::global().find<AudioPlayers>();
        if (!players || !players->isAvailable()) throw AppException(QStringLiteral("This computer can't play recordings."));
        if (!folder) throw AppException(QStringLiteral("The recording couldn't be saved for playing."));
        return std::make_unique<PlayerCallAudio>(players->create(), *folder);
      };
    });

}  // namespace vemba
