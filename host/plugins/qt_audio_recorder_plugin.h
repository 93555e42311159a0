#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

#include "core/async/clock.h"
#include "core/platform/audio_recorder.h"

namespace vemba {

class AudioCapture;

// The microphone through Qt Multimedia on its FFmpeg backend, which the media module (host/media) wraps:
// the module loads at the first use, so start-up loads none of Qt Multimedia and the audio server is
// looked up only when needed. Without the module there is no microphone (hasPermission is false, start
// throws).
class QtAudioRecorderPlugin : public QObject, public AudioRecorder {
  Q_OBJECT

public:
  static constexpr std::chrono::milliseconds kStateTimeout{5000};

  // `module`: the media module's file (tests give another).
  explicit QtAudioRecorderPlugin(QString module = moduleFile());
  ~QtAudioRecorderPlugin() override;

  // This Qt's default GStreamer backend offers no encoders without extra plugins: chooses FFmpeg
  // unless the environment already names a backend. Call before the application object is made.
  static void useFfmpegBackend();
  // Where the media module is looked for: beside the program's folder, as installed and as built.
  static QString moduleFile();
  // The level of 16-bit little-endian samples in dBFS: 20·log10(RMS / 32768); minus infinity for none or silence.
  static double dbfsOf(const QByteArray& pcm16);

  QCoro::Task<bool> hasPermission() override;
  QCoro::Task<bool> hasInputDevice() override;
  QCoro::Task<> start(QString path, AudioRecordConfig config) override;
  QCoro::Task<std::optional<QString>> stop() override;
  QCoro::Task<> cancel() override;
  Broadcast<double> amplitude() override { return amplitude_; }

private:
  // The capture from the media module, loaded on the first call; throws AudioRecorderError when the
  // module cannot be loaded.
  AudioCapture& capture();
  void startMeter();
  void stopMeter();

  QString module_;
  std::unique_ptr<AudioCapture> capture_;
  TimerHandle meterTimer_;
  Broadcast<double> amplitude_;
};

}  // namespace vemba
