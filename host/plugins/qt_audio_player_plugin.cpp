/*
 * Makes audio players on top of a media module that is loaded when the first player is created.
 * Each player turns the playback's callbacks into two forms: the outcome of opening a file
 * completes the setFile coroutine, while positions and play states go out through broadcasts. A
 * file that does not open in time ends setFile with an error.
 */
#include "plugins/qt_audio_player_plugin.h"

#include <QPluginLoader>
#include <QPointer>

#include "core/async/clock.h"
#include "core/async/completer.h"
#include "core/network/app_exception.h"
#include "core/utils/debug_log.h"
#include "plugins/audio_playback.h"

namespace vemba {

namespace {

// AudioPlayer over the module's playback. What the playback tells after the file is ready (position,
// playing, a failure while playing) goes out through the broadcasts.
class QtAudioPlayer : public QObject, public AudioPlayer {
public:
  explicit QtAudioPlayer(std::unique_ptr<AudioPlayback> playback) : playback_(std::move(playback)) {}
  ~QtAudioPlayer() override {
    // The handlers capture this, and the broadcasts are destroyed before playback_, which is
    // declared first; dropping the handlers now keeps late events from reaching them.
    playback_->setEvents({});
    positions_.close();
    states_.close();
  }

  QCoro::Task<std::optional<AudioTime>> setFile(QString path) override {
    Completer<std::optional<AudioTime>> ready;
    QPointer<QObject> alive(this);
    playback_->setEvents({
        .loaded =
            [ready](qint64 length) mutable {
              // A negative length means unknown: -1 gives nullopt, 1500 gives 1500.
              ready.complete(length >= 0 ? std::optional<AudioTime>(AudioTime(length)) : std::nullopt);
            },
        .failed =
            [this, ready](const QString& error) mutable {
              // completeError returns false once the load has already been settled, so that branch
              // is a failure while playing, which is only logged and told as a stopped state.
              if (!ready.completeError(std::make_exception_ptr(AppException(QStringLiteral("The recording can't be played.")))))
                debugLog(QStringLiteral("recording: playing failed: ") + error);
              else
                debugLog(QStringLiteral("recording: cannot be played: ") + error);
              tell(false);
            },
        .position = [this](qint64 at) { positions_.add(AudioTime(at)); },
        .state = [this](bool playing, bool ended) { tell(playing, ended); },
    });
    TimerHandle timer = Clock::current().startTimer(QtAudioPlayerPlugin::kLoadTimeout, [ready]() mutable {
      ready.completeError(std::make_exception_ptr(AppException(QStringLiteral("The recording took too long to open."))));
    });
    // Set after the handlers and the timer, so even an immediate outcome is caught.
    playback_->setSource(path);
    std::optional<AudioTime> length;
    std::exception_ptr failure;
    try {
      Future<std::optional<AudioTime>> done = ready.future();
      length = co_await done;
    } catch (...) {
      // Held until the timer is cancelled, so success and failure share that step.
      failure = std::current_exception();
    }
    timer.cancel();
    if (failure) std::rethrow_exception(failure);
    co_return length;
  }

  void play() override { playback_->play(); }
  void pause() override { playback_->pause(); }
  QCoro::Task<> seek(AudioTime position) override {
    playback_->seek(position.count());
    // Listeners get the new position at once, even while paused.
    positions_.add(AudioTime(playback_->position()));
    co_return;
  }
  void setSpeed(double speed) override { playback_->setRate(speed); }
  Broadcast<AudioTime> positions() override { return positions_; }
  Broadcast<State> states() override { return states_; }

private:
  void tell(bool playing, bool ended = false) {
    const State next{playing, ended};
    // Repeats are dropped, but stopping (false, false) and reaching the end (false, true) count as
    // different states.
    if (next == last_) return;
    last_ = next;
    states_.add(next);
  }

  std::unique_ptr<AudioPlayback> playback_;
  Broadcast<AudioTime> positions_;
  Broadcast<State> states_;
  State last_;
};

}  // namespace

QtAudioPlayerPlugin::QtAudioPlayerPlugin(QString module) : module_(std::move(module)) {}

QtAudioPlayerPlugin::~QtAudioPlayerPlugin() = default;

std::unique_ptr<AudioPlayer> QtAudioPlayerPlugin::create() {
  if (!factory_) {
    // The loader keeps the module loaded for the rest of the process: the players' code lives in it.
    QPluginLoader loader(module_);
    factory_ = qobject_cast<AudioPlaybackFactory*>(loader.instance());
    // factory_ stays null after a failed load, so the next create() tries again.
    if (!factory_) {
      debugLog(QStringLiteral("recording: the media module did not load: ") + loader.errorString());
      throw AppException(QStringLiteral("This computer can't play recordings."));
    }
  }
  return std::make_unique<QtAudioPlayer>(factory_->createPlayback());
}

}  // namespace vemba
