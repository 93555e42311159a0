/*
 * Records the default microphone to an AAC file while a separate stream supplies raw samples for a
 * level display, and offers this beside camera and playback objects through one plugin root. The
 * session and recorder are made by the first record() that finds a device and are then reused, so
 * methods called earlier have to cope with a null recorder. An empty string from record() only
 * means that the request was handed over; the start, the end and later errors arrive through the
 * events.
 */
#include <QAudioDevice>
#include <QAudioInput>
#include <QAudioSource>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QUrl>

#include "media/qt_audio_playback.h"
#include "media/qt_camera_capture.h"
#include "plugins/audio_capture.h"

namespace vemba {

namespace {

// QMediaRecorder writes the AAC file; a QAudioSource on the same input beside it feeds the level meter
// (Qt 6 has no audio probe).
class QtAudioCapture : public QObject, public AudioCapture {
public:
  ~QtAudioCapture() override {
    stopMeter();
    if (recorder_) recorder_->stop();
  }

  bool hasInput() override { return !QMediaDevices::audioInputs().isEmpty(); }

  QString record(const QString& path, int sampleRate, int channels, int bitRate) override {
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) return QStringLiteral("no audio input");
    ensureSession();
    // Checked before the device and format are touched, so a second call leaves a running
    // recording as it is. A paused recording counts as running too.
    if (isRecording()) return QStringLiteral("already recording");
    input_->setDevice(device);

    QMediaFormat format(QMediaFormat::Mpeg4Audio);
    format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
    recorder_->setMediaFormat(format);
    // Qt 6.4's FFmpeg encoder takes the rate and channels of the input device; later versions honour these.
    recorder_->setAudioSampleRate(sampleRate);
    recorder_->setAudioChannelCount(channels);
    recorder_->setAudioBitRate(bitRate);
    recorder_->setEncodingMode(QMediaRecorder::ConstantBitRateEncoding);
    recorder_->setOutputLocation(QUrl::fromLocalFile(path));
    recorder_->record();
    return {};
  }

  bool isRecording() const override { return recorder_ && recorder_->recorderState() != QMediaRecorder::StoppedState; }

  void stop() override {
    if (recorder_) recorder_->stop();
  }

  QString writtenFile() const override { return recorder_ ? recorder_->actualLocation().toLocalFile() : QString(); }

  void setEvents(Events events) override { events_ = std::move(events); }

  void startMeter() override {
    stopMeter();
    QAudioFormat format;
    format.setSampleRate(16000);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    // Once record() has chosen a device the meter listens to the same one; before that it takes
    // the default. At 16000 mono samples of two bytes each, 100 ms of sound is 3200 bytes.
    meterSource_ = new QAudioSource(input_ ? input_->device() : QMediaDevices::defaultAudioInput(), format, this);
    // The returned device belongs to the source and is null when the start fails; readMeter() then
    // yields an empty array.
    meterIo_ = meterSource_->start();
  }

  QByteArray readMeter() override { return meterIo_ ? meterIo_->readAll() : QByteArray(); }

  void stopMeter() override {
    if (meterSource_) {
      meterSource_->stop();
      // The deletion waits for the event loop, so both pointers are cleared now to keep
      // readMeter() off a source that is going away.
      meterSource_->deleteLater();
    }
    meterSource_ = nullptr;
    meterIo_ = nullptr;
  }

private:
  void ensureSession() {
    // Running the rest once also keeps the connections single; a repeat would deliver events
    // twice.
    if (session_) return;
    session_ = std::make_unique<QMediaCaptureSession>();
    input_ = new QAudioInput(this);
    recorder_ = new QMediaRecorder(this);
    session_->setAudioInput(input_);
    session_->setRecorder(recorder_);
    connect(recorder_, &QMediaRecorder::recorderStateChanged, this, [this](QMediaRecorder::RecorderState s) {
      // A pause is not passed on, because the event carries only true or false and false would
      // read as the end of the recording.
      if (s == QMediaRecorder::PausedState) return;
      if (events_.recordingChanged) events_.recordingChanged(s == QMediaRecorder::RecordingState);
    });
    connect(recorder_, &QMediaRecorder::errorOccurred, this, [this](QMediaRecorder::Error, const QString& text) {
      if (events_.failed) events_.failed(text);
    });
  }

  Events events_;
  std::unique_ptr<QMediaCaptureSession> session_;
  QAudioInput* input_ = nullptr;
  QMediaRecorder* recorder_ = nullptr;
  QAudioSource* meterSource_ = nullptr;
  QIODevice* meterIo_ = nullptr;
};

}  // namespace

// The module's root object: the microphone and the camera.
class QtAudioCaptureFactory : public QObject,
                              public AudioCaptureFactory,
                              public CameraCaptureFactory,
                              public AudioPlaybackFactory {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID VembaAudioCaptureFactory_iid)
  Q_INTERFACES(vemba::AudioCaptureFactory vemba::CameraCaptureFactory vemba::AudioPlaybackFactory)

public:
  std::unique_ptr<AudioCapture> create() override { return std::make_unique<QtAudioCapture>(); }
  std::unique_ptr<CameraCapture> createCamera() override { return makeQtCameraCapture(); }
  std::unique_ptr<AudioPlayback> createPlayback() override { return makeQtAudioPlayback(); }
};

}  // namespace vemba

#include "qt_audio_capture.moc"
