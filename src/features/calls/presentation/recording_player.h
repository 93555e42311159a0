#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include "core/async/broadcast.h"
#include "features/calls/data/call_audio.h"

class QAbstractButton;
class QSlider;

namespace vemba {

class Container;
class PaletteText;

// The player of a call's recording: play and pause, a scrubber, the speed (1×, 1.5×, 2×) and the elapsed
// and total time. Nothing is downloaded before the first press of play; the recording then plays through
// the CallAudio that callAudioFactoryProvider makes (found through the window's container), and goes when
// the player does. Space plays or pauses, the arrows move the scrubber.
class RecordingPlayer : public QWidget {
  Q_OBJECT
public:
  static constexpr double kSpeeds[] = {1.0, 1.5, 2.0};

  // `seconds`: the length the call's record gives, shown until the recording's own is known.
  RecordingPlayer(QString callId, std::optional<int> seconds, QWidget* parent = nullptr);
  ~RecordingPlayer() override;

  const QString& callId() const { return callId_; }
  std::optional<int> seconds() const { return seconds_; }
  // A new length from the call's record (the loaded one still wins).
  void setSeconds(std::optional<int> seconds);

  bool playing() const { return playing_; }
  bool loading() const { return loading_; }
  bool failed() const { return failed_; }
  AudioTime shownPosition() const;
  std::optional<AudioTime> length() const;
  double speed() const { return kSpeeds[speedIndex_]; }
  QString speedLabel() const;

  // What the controls do.
  void toggle();
  void nextSpeed();
  void seekTo(AudioTime position);

protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  class Scrubber;
  friend class Scrubber;
  QCoro::Task<> loadAndPlay();
  QCoro::Task<> seekAndSettle(AudioTime target);
  void refresh();
  void drag(AudioTime position);

  QString callId_;
  std::optional<int> seconds_;
  std::unique_ptr<CallAudio> audio_;
  AudioTime position_{0};
  std::optional<AudioTime> dragPosition_;
  std::optional<AudioTime> loadedLength_;
  bool playing_ = false;
  bool loading_ = false;
  bool failed_ = false;
  int speedIndex_ = 0;
  Broadcast<AudioTime>::Subscription positions_;
  Broadcast<CallAudio::State>::Subscription states_;

  QAbstractButton* play_ = nullptr;
  Scrubber* scrubber_ = nullptr;
  QAbstractButton* speedButton_ = nullptr;
  PaletteText* elapsed_ = nullptr;
  PaletteText* total_ = nullptr;
  PaletteText* failure_ = nullptr;
};

}  // namespace vemba
