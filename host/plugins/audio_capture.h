#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QtPlugin>

#include <functional>
#include <memory>

namespace vemba {

// The microphone as Qt Multimedia offers it, in Qt types only. It lives in a module of its own (host/media)
// that the recorder loads at its first use, so that start-up neither loads Qt Multimedia and the audio and
// codec libraries under it nor binds their symbols.
class AudioCapture {
public:
  struct Events {
    std::function<void(bool recording)> recordingChanged;
    std::function<void(const QString& error)> failed;
  };

  virtual ~AudioCapture() = default;

  // Whether an input device exists.
  virtual bool hasInput() = 0;
  // Begins recording AAC in an MP4 file at `path` from the default input; the outcome comes through the
  // events. Returns what stops it from beginning (no input, a recording already running), else empty.
  virtual QString record(const QString& path, int sampleRate, int channels, int bitRate) = 0;
  virtual bool isRecording() const = 0;
  // Ends the recording; `recordingChanged(false)` follows once the file is written.
  virtual void stop() = 0;
  // The file the last recording wrote, empty if none.
  virtual QString writtenFile() const = 0;
  virtual void setEvents(Events events) = 0;

  // The level meter: 16-bit mono samples at 16 kHz from the recording's input, read as they come.
  virtual void startMeter() = 0;
  virtual QByteArray readMeter() = 0;
  virtual void stopMeter() = 0;
};

// The module's root object.
class AudioCaptureFactory {
public:
  virtual ~AudioCaptureFactory() = default;
  virtual std::unique_ptr<AudioCapture> create() = 0;
};

}  // namespace vemba

#define VembaAudioCaptureFactory_iid "app.vemba.AudioCaptureFactory/1"
Q_DECLARE_INTERFACE(vemba::AudioCaptureFactory, VembaAudioCaptureFactory_iid)
