#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "features/calls/data/call_audio.h"

namespace vemba {

// What a test's FakeCallAudio players did, shared by all the players one factory made.
struct FakeCallAudioLog {
  QList<QString> loads;  // call ids, in order
  QList<int> loadedBytes;
  int plays = 0;
  int pauses = 0;
  QList<AudioTime> seeks;
  QList<double> speeds;
  int disposes = 0;
  // Loads that throw, counted down.
  int failingLoads = 0;
  bool failingDispose = false;
  // What load reports.
  std::optional<AudioTime> length = AudioTime(90000);
};

// A CallAudio that plays nothing: it logs what it is asked and tells the state a test makes it tell.
class FakeCallAudio : public CallAudio {
public:
  explicit FakeCallAudio(std::shared_ptr<FakeCallAudioLog> log) : log_(std::move(log)) {}

  QCoro::Task<std::optional<AudioTime>> load(QString callId, QByteArray bytes) override {
    log_->loads.append(callId);
    log_->loadedBytes.append(int(bytes.size()));
    if (log_->failingLoads > 0) {
      --log_->failingLoads;
      throw std::runtime_error("not audio");
    }
    co_return std::optional<AudioTime>(log_->length);
  }
  void play() override {
    ++log_->plays;
    state_.add({false, true});
  }
  void pause() override {
    ++log_->pauses;
    state_.add({false, false});
  }
  QCoro::Task<> seek(AudioTime position) override {
    log_->seeks.append(position);
    position_.add(position);
    co_return;
  }
  void setSpeed(double speed) override { log_->speeds.append(speed); }
  Broadcast<AudioTime> position() override { return position_; }
  Broadcast<State> state() override { return state_; }
  void dispose() override {
    ++log_->disposes;
    if (log_->failingDispose) throw std::runtime_error("device gone");
  }

  // What the platform would tell.
  void reach(AudioTime at) { position_.add(at); }
  void end() { state_.add({true, false}); }

private:
  std::shared_ptr<FakeCallAudioLog> log_;
  Broadcast<AudioTime> position_;
  Broadcast<State> state_;
};

// A factory for callAudioFactoryProvider that makes FakeCallAudio players logging into `log`; `made`
// holds the last one made (for reach() and end()).
struct FakeCallAudios {
  std::shared_ptr<FakeCallAudioLog> log = std::make_shared<FakeCallAudioLog>();
  std::shared_ptr<FakeCallAudio*> last = std::make_shared<FakeCallAudio*>(nullptr);

  CallAudioFactory factory() const {
    return [log = log, last = last]() -> std::unique_ptr<CallAudio> {
      auto audio = std::make_unique<FakeCallAudio>(log);
      *last = audio.get();
      return audio;
    };
  }
  Override override() const { return callAudioFactoryProvider.overrideWithValue(factory()); }
};

}  // namespace vemba
