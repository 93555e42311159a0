#pragma once

#include <QObject>
#include <QString>
#include <QtPlugin>

#include <functional>
#include <memory>

namespace vemba {

// Sound files played through Qt Multimedia, in Qt types only. It lives in the media module (host/media),
// which the player plugin loads when the first player is made: start-up neither loads Qt Multimedia and
// the audio and codec libraries under it nor binds their symbols.
class AudioPlayback {
public:
  struct Events {
    // The source is ready: its length in milliseconds, negative when unknown.
    std::function<void(qint64 lengthMs)> loaded;
    // The source cannot be played, or playing it failed.
    std::function<void(const QString& error)> failed;
    std::function<void(qint64 positionMs)> position;
    // Playing or not; `ended` once it played to the end.
    std::function<void(bool playing, bool ended)> state;
  };

  virtual ~AudioPlayback() = default;
  virtual void setEvents(Events events) = 0;
  // Makes the file the source, to the default output; `loaded` or `failed` follows.
  virtual void setSource(const QString& path) = 0;
  virtual void play() = 0;
  virtual void pause() = 0;
  // Moves to the position at once (the next position event tells it).
  virtual void seek(qint64 positionMs) = 0;
  virtual void setRate(double rate) = 0;
  virtual qint64 position() const = 0;
};

// What the module's root object also offers.
class AudioPlaybackFactory {
public:
  virtual ~AudioPlaybackFactory() = default;
  virtual std::unique_ptr<AudioPlayback> createPlayback() = 0;
};

}  // namespace vemba

#define VembaAudioPlaybackFactory_iid "app.vemba.AudioPlaybackFactory/1"
Q_DECLARE_INTERFACE(vemba::AudioPlaybackFactory, VembaAudioPlaybackFactory_iid)
