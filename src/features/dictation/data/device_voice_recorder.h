#pragma once

#include <functional>
#include <memory>

#include "core/platform/audio_recorder.h"
#include "features/dictation/domain/voice_recorder.h"

namespace vemba {

// The input level for an amplitude in dBFS: (dB + 60) / 60 within 0.05..1; minus infinity or NaN → 0.05.
double levelFor(double dbfs);

// The VoiceRecorder over the platform's AudioRecorder, recording into a private folder.
class DeviceVoiceRecorder : public VoiceRecorder {
public:
  // The platform recorder is asked for on first use and kept; null means this desktop has none.
  using Factory = std::function<std::shared_ptr<AudioRecorder>()>;
  // The folder for recordings, or nothing when there is no safe one.
  using FolderGetter = std::function<std::optional<QString>()>;

  static const AudioRecordConfig kConfig;

  DeviceVoiceRecorder(Factory factory, FolderGetter folder);
  ~DeviceVoiceRecorder() override;

  QCoro::Task<bool> start() override;
  QCoro::Task<std::shared_ptr<VoiceClip>> stop() override;
  QCoro::Task<> cancel() override;
  Broadcast<double> levels() override;
  // Discards a recording under way and lets the platform recorder go.
  QCoro::Task<> dispose();

  struct Parts;

private:
  std::shared_ptr<Parts> parts_;
};

}  // namespace vemba
