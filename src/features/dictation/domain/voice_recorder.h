#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

#include <QCoro/QCoroTask>

#include "core/async/broadcast.h"

namespace vemba {

// One recorded file.
class VoiceClip {
public:
  virtual ~VoiceClip() = default;
  virtual QString path() const = 0;
  virtual QCoro::Task<QByteArray> bytes() = 0;
  // Removes the file when it exists; file-system errors are swallowed ("delete" is a keyword).
  virtual QCoro::Task<> delete_() = 0;
};

class FileVoiceClip : public VoiceClip {
public:
  explicit FileVoiceClip(QString path) : path_(std::move(path)) {}
  QString path() const override { return path_; }
  QCoro::Task<QByteArray> bytes() override;
  QCoro::Task<> delete_() override;

private:
  QString path_;
};

// Thrown by VoiceRecorder::start when there is no input device at all (as opposed to one it may not use).
class NoMicrophone : public std::runtime_error {
public:
  NoMicrophone() : std::runtime_error("no input device") {}
};

// The microphone as the dictation controller uses it.
class VoiceRecorder {
public:
  virtual ~VoiceRecorder() = default;
  // True when recording began; false when the microphone may not be used; NoMicrophone without one.
  virtual QCoro::Task<bool> start() = 0;
  // The recording, or nothing when there is no usable file.
  virtual QCoro::Task<std::shared_ptr<VoiceClip>> stop() = 0;
  // Discards the recording and its file.
  virtual QCoro::Task<> cancel() = 0;
  // Input levels from 0.05 to 1.0 while recording.
  virtual Broadcast<double> levels() = 0;
};

}  // namespace vemba
