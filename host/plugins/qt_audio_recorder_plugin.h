#pragma once

#include <QByteArray>
#include <QObject>

#include <memory>

#include "core/async/clock.h"
#include "core/platform/audio_recorder.h"

class QAudioInput;
class QAudioSource;
class QIODevice;
class QMediaCaptureSession;
class QMediaRecorder;

namespace vemba {

// The microphone through Qt Multimedia on its FFmpeg backend: QMediaRecorder writes the AAC file, and a
// QAudioSource on the same input beside it measures the level (Qt 6 has no audio probe). Nothing of Qt
// Multimedia is touched before the first use, so the audio server is looked up only when needed.
class QtAudioRecorderPlugin : public QObject, public AudioRecorder {
  Q_OBJECT

public:
  static constexpr std::chrono::milliseconds kStateTimeout{5000};

  QtAudioRecorderPlugin();
  ~QtAudioRecorderPlugin() override;

  // This Qt's default GStreamer backend offers no encoders without extra plugins: chooses FFmpeg
  // unless the environment already names a backend. Call before the application object is made.
  static void useFfmpegBackend();
  // The level of 16-bit little-endian samples in dBFS: 20·log10(RMS / 32768); minus infinity for none or silence.
  static double dbfsOf(const QByteArray& pcm16);

  QCoro::Task<bool> hasPermission() override;
  QCoro::Task<> start(QString path, AudioRecordConfig config) override;
  QCoro::Task<std::optional<QString>> stop() override;
  QCoro::Task<> cancel() override;
  Broadcast<double> amplitude() override { return amplitude_; }

private:
  void ensureSession();
  void startMeter();
  void stopMeter();

  std::unique_ptr<QMediaCaptureSession> session_;
  QAudioInput* input_ = nullptr;
  QMediaRecorder* recorder_ = nullptr;
  QAudioSource* meterSource_ = nullptr;
  QIODevice* meterIo_ = nullptr;
  TimerHandle meterTimer_;
  Broadcast<double> amplitude_;
};

}  // namespace vemba
