#pragma once

#include <QString>

#include <chrono>
#include <optional>
#include <stdexcept>

#include <QCoro/QCoroTask>

#include "core/async/broadcast.h"
#include "core/platform/platform_registry.h"

namespace vemba {

// What a recording is encoded as.
struct AudioRecordConfig {
  int sampleRate = 16000;
  int channels = 1;
  int bitRate = 32000;
  bool autoGain = false;
  bool echoCancel = false;
  bool noiseSuppress = false;

  bool operator==(const AudioRecordConfig&) const = default;
};

class AudioRecorderError : public std::runtime_error {
public:
  explicit AudioRecorderError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The microphone: records AAC-LC in an MP4 (.m4a) file and reports the input amplitude. One recording
// at a time.
class AudioRecorder : public PlatformPlugin {
public:
  static constexpr std::chrono::milliseconds kAmplitudeInterval{100};

  // Whether the app may record now. On the desktop there is no permission prompt: true when an input
  // device exists.
  virtual QCoro::Task<bool> hasPermission() = 0;
  // Whether any input device exists; false tells "none connected" from "not allowed" or a failure.
  virtual QCoro::Task<bool> hasInputDevice() { co_return true; }
  // Records into `path`, an empty file the caller created for it. Completes once recording runs; throws
  // AudioRecorderError when it cannot.
  virtual QCoro::Task<> start(QString path, AudioRecordConfig config) = 0;
  // Ends the recording and completes once the file is written: the path written, or nothing.
  virtual QCoro::Task<std::optional<QString>> stop() = 0;
  // Ends the recording without finishing the file (the caller deletes it).
  virtual QCoro::Task<> cancel() = 0;
  // The input amplitude in dBFS every kAmplitudeInterval while recording (minus infinity for silence).
  virtual Broadcast<double> amplitude() = 0;
};

}  // namespace vemba
