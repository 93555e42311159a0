#pragma once

#include <QStringList>

#include <memory>

#include "core/async/clock.h"
#include "features/dictation/domain/transcriber.h"
#include "features/dictation/domain/voice_recorder.h"

namespace vemba {

// A recorded clip in memory; remembers whether it was deleted.
class FakeVoiceClip : public VoiceClip {
public:
  explicit FakeVoiceClip(QByteArray bytes) : bytes_(std::move(bytes)) {}
  QString path() const override { return QStringLiteral("memory.m4a"); }
  QCoro::Task<QByteArray> bytes() override { co_return QByteArray(bytes_); }
  QCoro::Task<> delete_() override {
    deleted = true;
    co_return;
  }
  bool deleted = false;

private:
  QByteArray bytes_;
};

// The microphone on virtual time: the test sets how long it takes and what it yields, and pushes levels.
class FakeVoiceRecorder : public VoiceRecorder {
public:
  std::chrono::milliseconds startDelay{0};
  std::chrono::milliseconds stopDelay{0};
  bool refuses = false;
  bool noDevice = false;  // start throws NoMicrophone
  // Nothing on stop when unset.
  std::optional<QByteArray> clipBytes = QByteArray("m4a-bytes");
  int starts = 0;
  int stops = 0;
  int cancels = 0;
  // In order: "start", "started", "stop", "stopped", "cancel".
  QStringList log;
  QList<std::shared_ptr<FakeVoiceClip>> clips;

  QCoro::Task<bool> start() override {
    ++starts;
    log << QStringLiteral("start");
    if (startDelay.count() > 0) co_await Clock::current().sleep(startDelay);
    log << QStringLiteral("started");
    if (noDevice) throw NoMicrophone();
    co_return !refuses;
  }
  QCoro::Task<std::shared_ptr<VoiceClip>> stop() override {
    ++stops;
    log << QStringLiteral("stop");
    if (stopDelay.count() > 0) co_await Clock::current().sleep(stopDelay);
    log << QStringLiteral("stopped");
    if (!clipBytes) co_return std::shared_ptr<VoiceClip>();
    auto clip = std::make_shared<FakeVoiceClip>(*clipBytes);
    clips << clip;
    co_return clip;
  }
  QCoro::Task<> cancel() override {
    ++cancels;
    log << QStringLiteral("cancel");
    co_return;
  }
  Broadcast<double> levels() override { return levels_; }
  void level(double value) { levels_.add(value); }

private:
  Broadcast<double> levels_;
};

// Speech to text on virtual time.
class FakeTranscriber : public Transcriber {
public:
  std::chrono::milliseconds delay{0};
  QString text = QStringLiteral("hello there");
  std::exception_ptr failure;
  QList<QByteArray> received;

  QCoro::Task<QString> transcribe(QByteArray bytes, QString) override {
    received << bytes;
    if (delay.count() > 0) co_await Clock::current().sleep(delay);
    if (failure) std::rethrow_exception(failure);
    co_return QString(text);
  }
};

}  // namespace vemba
