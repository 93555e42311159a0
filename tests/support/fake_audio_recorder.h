/*
 * Remembers the path and settings of a start for a test to check, and leaves a file of preset
 * bytes at that path on stop. Public fields steer the permission, the device and a failing start.
 */
#pragma once

#include <QFile>

#include <utility>

#include "core/platform/audio_recorder.h"

namespace vemba {

// The platform microphone for tests: writes `written` into the file on stop.
class FakeAudioRecorder : public AudioRecorder {
public:
  bool permitted = true;
  bool failsToStart = false;
  QByteArray written = "m4a-bytes";
  // Reported by stop(); by default the path it was started with.
  std::optional<std::optional<QString>> reports;
  std::optional<QString> path;
  std::optional<AudioRecordConfig> config;
  int cancels = 0;

  bool hasDevice = true;
  QCoro::Task<bool> hasPermission() override { co_return permitted; }
  QCoro::Task<bool> hasInputDevice() override { co_return hasDevice; }
  QCoro::Task<> start(QString to, AudioRecordConfig with) override {
    // Thrown before path and config are set, so a failed start leaves both as they were.
    if (failsToStart) throw AudioRecorderError(QStringLiteral("device busy"));
    path = to;
    config = with;
    co_return;
  }
  QCoro::Task<std::optional<QString>> stop() override {
    if (path) {
      QFile file(*path);
      if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(written);
    }
    std::optional<QString> was = std::exchange(path, std::nullopt);
    // The outer optional says whether a test overrides the answer, the inner one is that answer:
    // holding an inner nullopt, it makes stop() report no file even though one was written.
    co_return reports ? *reports : was;
  }
  QCoro::Task<> cancel() override {
    ++cancels;
    path.reset();
    co_return;
  }
  Broadcast<double> amplitude() override { return amplitude_; }
  void emitAmplitude(double dbfs) { amplitude_.add(dbfs); }

private:
  Broadcast<double> amplitude_;
};

}  // namespace vemba
