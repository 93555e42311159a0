/*
 * Plays one local file at a time and turns the player's signals into the caller's events.
 * setSource() starts a new round by clearing the loaded and ended flags; play() and seek() clear
 * only the ended one. The player's state and the ended flag are told together, so a listener can
 * tell a pause from a finished recording.
 */
#include "media/qt_audio_playback.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

namespace vemba {

namespace {

// One QMediaPlayer to the default output. Its signals become the events; a source that turns out
// unplayable, or an error while playing, is one `failed`.
class QtAudioPlayback : public QObject, public AudioPlayback {
public:
  QtAudioPlayback() {
    output_ = new QAudioOutput(this);
    player_ = new QMediaPlayer(this);
    player_->setAudioOutput(output_);
    connect(player_, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
      switch (status) {
        case QMediaPlayer::LoadedMedia:
          // The player can come back to this status, for example after a stop, so the flag lets
          // `loaded` through once for each setSource(). A duration of zero or less is told as -1,
          // meaning not known.
          if (!loaded_) {
            loaded_ = true;
            if (events_.loaded) events_.loaded(player_->duration() > 0 ? player_->duration() : -1);
          }
          break;
        case QMediaPlayer::InvalidMedia:
          fail(player_->errorString().isEmpty() ? QStringLiteral("the recording cannot be played") : player_->errorString());
          break;
        case QMediaPlayer::EndOfMedia:
          // Set before telling, so that the listener sees the end. The flag stays set until
          // play(), seek() or setSource(), and state changes in between repeat it.
          ended_ = true;
          tellState();
          break;
        default: break;
      }
    });
    connect(player_, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString& text) {
      if (error != QMediaPlayer::NoError) fail(text);
    });
    connect(player_, &QMediaPlayer::positionChanged, this, [this](qint64 position) {
      if (events_.position) events_.position(position);
    });
    connect(player_, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState) { tellState(); });
  }

  ~QtAudioPlayback() override {
    // Cleared first, because stop() can emit state changes that would otherwise call the listener
    // during destruction.
    events_ = {};
    player_->stop();
  }

  void setEvents(Events events) override { events_ = std::move(events); }

  void setSource(const QString& path) override {
    // Both flags are reset before the player gets the file, since it may report a status from
    // within that call.
    loaded_ = false;
    ended_ = false;
    player_->setSource(QUrl::fromLocalFile(path));
  }

  void play() override {
    ended_ = false;
    player_->play();
  }
  void pause() override { player_->pause(); }
  void seek(qint64 positionMs) override {
    ended_ = false;
    player_->setPosition(positionMs);
  }
  void setRate(double rate) override { player_->setPlaybackRate(rate); }
  qint64 position() const override { return player_->position(); }

private:
  void fail(const QString& text) {
    if (events_.failed) events_.failed(text);
  }
  void tellState() {
    if (events_.state) events_.state(player_->playbackState() == QMediaPlayer::PlayingState, ended_);
  }

  QMediaPlayer* player_ = nullptr;
  QAudioOutput* output_ = nullptr;
  Events events_;
  bool loaded_ = false;
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<AudioPlayback> makeQtAudioPlayback() { return std::make_unique<QtAudioPlayback>(); }

}  // namespace vemba
