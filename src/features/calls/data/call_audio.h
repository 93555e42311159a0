#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/async/broadcast.h"
#include "core/container/container.h"
#include "core/platform/platform_registry.h"

namespace vemba {

using AudioTime = std::chrono::milliseconds;

// The platform's audio player: one source file at a time, with seek, speed and position. The host's is
// Qt Multimedia's, in the media module that loads at the first player made (never at start-up).
class AudioPlayer {
public:
  struct State {
    bool playing = false;
    // Played to the end.
    bool completed = false;
    bool operator==(const State&) const = default;
  };

  virtual ~AudioPlayer() = default;
  // Makes the file the source; completes once it is ready with its length (none when unknown). Throws
  // when it cannot be played.
  virtual QCoro::Task<std::optional<AudioTime>> setFile(QString path) = 0;
  virtual void play() = 0;
  virtual void pause() = 0;
  virtual QCoro::Task<> seek(AudioTime position) = 0;
  virtual void setSpeed(double speed) = 0;
  virtual Broadcast<AudioTime> positions() = 0;
  virtual Broadcast<State> states() = 0;
};

class AudioPlayers : public PlatformPlugin {
public:
  // A new player. Throws when the platform has none.
  virtual std::unique_ptr<AudioPlayer> create() = 0;
};

// The player of one call's recording, behind which the recording player section sees no platform.
class CallAudio {
public:
  struct State {
    bool ended = false;
    bool playing = false;
    bool operator==(const State&) const = default;
  };

  virtual ~CallAudio() = default;
  // Takes the recording's bytes: its length, none when unknown. Throws when it cannot be played.
  virtual QCoro::Task<std::optional<AudioTime>> load(QString callId, QByteArray bytes) = 0;
  virtual void play() = 0;
  virtual void pause() = 0;
  virtual QCoro::Task<> seek(AudioTime position) = 0;
  virtual void setSpeed(double speed) = 0;
  virtual Broadcast<AudioTime> position() = 0;
  virtual Broadcast<State> state() = 0;
  // Stops the audio and removes what load wrote. May throw.
  virtual void dispose() = 0;
};

// CallAudio over the platform player. The bytes are written to a file of this player's own, created
// exclusively in the private recordings folder under a random name (never one the server's id picks:
// ids may hold "/" or ".."), played from there and removed on dispose. Two players of one call (the
// For You card and the call's page) have a file each.
class PlayerCallAudio : public CallAudio {
public:
  PlayerCallAudio(std::unique_ptr<AudioPlayer> player, QString folder);
  ~PlayerCallAudio() override;

  QCoro::Task<std::optional<AudioTime>> load(QString callId, QByteArray bytes) override;
  void play() override;
  void pause() override;
  QCoro::Task<> seek(AudioTime position) override;
  void setSpeed(double speed) override;
  Broadcast<AudioTime> position() override { return position_; }
  Broadcast<State> state() override { return state_; }
  void dispose() override;

  // The file load wrote, empty before.
  const QString& file() const { return file_; }

private:
  std::unique_ptr<AudioPlayer> player_;
  QString folder_;
  QString file_;
  Broadcast<AudioTime> position_;
  Broadcast<State> state_;
  Broadcast<AudioTime>::Subscription positions_;
  Broadcast<AudioPlayer::State>::Subscription states_;
};

namespace CallRecordingFiles {
// "<base>/vemba-recordings", owner-only (0700); an existing one must be this user's own folder, not a
// link. None when that cannot be had.
std::optional<QString> folderIn(const QString& base);
// The user's runtime folder, else the cache folder.
std::optional<QString> defaultFolder();
// A new file in the folder under a random name, created exclusively (0600, links never followed), with
// the bytes in it. Throws AppException when it cannot be written.
QString write(const QString& folder, const QByteArray& bytes);
// Removes every file in the folder (what a run that ended unexpectedly, or the previous user, left).
void empty(const QString& folder);
}  // namespace CallRecordingFiles

// The folder recordings are played from, emptied whenever the signed-in user changes (sign-out too).
extern const Provider<std::optional<QString>> callRecordingsFolderProvider;

using CallAudioFactory = std::function<std::unique_ptr<CallAudio>()>;
// Makes the players of recordings: by default a PlayerCallAudio over the host's player, which loads the
// media module at the first call. Throws when there is no player or folder.
extern const Provider<CallAudioFactory> callAudioFactoryProvider;

}  // namespace vemba
