#include "plugins/qt_audio_recorder_plugin.h"

#include <QAudioDevice>
#include <QAudioInput>
#include <QAudioSource>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QPointer>
#include <QUrl>

#include <cmath>
#include <limits>

#include "core/async/completer.h"

namespace vemba {

namespace {

// Waits for `done` or until the time is up.
template <class T>
QCoro::Task<T> within(Future<T> done, Completer<T> result, std::chrono::milliseconds limit, QString what) {
  TimerHandle timer = Clock::current().startTimer(limit, [result, what]() mutable {
    result.completeError(AudioRecorderError(what + QStringLiteral(" timed out")));
  });
  struct Cancel {
    TimerHandle& t;
    ~Cancel() { t.cancel(); }
  } cancel{timer};
  co_return co_await done;
}

}  // namespace

QtAudioRecorderPlugin::QtAudioRecorderPlugin() = default;

QtAudioRecorderPlugin::~QtAudioRecorderPlugin() {
  stopMeter();
  if (recorder_) recorder_->stop();
}

void QtAudioRecorderPlugin::useFfmpegBackend() {
  if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

double QtAudioRecorderPlugin::dbfsOf(const QByteArray& pcm16) {
  const qsizetype count = pcm16.size() / 2;
  if (count == 0) return -std::numeric_limits<double>::infinity();
  const auto* samples = reinterpret_cast<const qint16*>(pcm16.constData());
  double sum = 0;
  for (qsizetype i = 0; i < count; ++i) sum += double(samples[i]) * samples[i];
  const double rms = std::sqrt(sum / double(count));
  if (rms <= 0) return -std::numeric_limits<double>::infinity();
  return 20 * std::log10(rms / 32768.0);
}

QCoro::Task<bool> QtAudioRecorderPlugin::hasPermission() { co_return !QMediaDevices::audioInputs().isEmpty(); }

void QtAudioRecorderPlugin::ensureSession() {
  if (session_) return;
  session_ = std::make_unique<QMediaCaptureSession>();
  input_ = new QAudioInput(this);
  recorder_ = new QMediaRecorder(this);
  session_->setAudioInput(input_);
  session_->setRecorder(recorder_);
}

QCoro::Task<> QtAudioRecorderPlugin::start(QString path, AudioRecordConfig config) {
  const QAudioDevice device = QMediaDevices::defaultAudioInput();
  if (device.isNull()) throw AudioRecorderError(QStringLiteral("no audio input"));
  ensureSession();
  if (recorder_->recorderState() != QMediaRecorder::StoppedState)
    throw AudioRecorderError(QStringLiteral("already recording"));
  input_->setDevice(device);

  QMediaFormat format(QMediaFormat::Mpeg4Audio);
  format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
  recorder_->setMediaFormat(format);
  // Qt 6.4's FFmpeg encoder takes the rate and channels of the input device; later versions honour these.
  recorder_->setAudioSampleRate(config.sampleRate);
  recorder_->setAudioChannelCount(config.channels);
  recorder_->setAudioBitRate(config.bitRate);
  recorder_->setEncodingMode(QMediaRecorder::ConstantBitRateEncoding);
  recorder_->setOutputLocation(QUrl::fromLocalFile(path));

  Completer<bool> running;
  QPointer<QObject> guard(this);
  auto onState = connect(recorder_, &QMediaRecorder::recorderStateChanged, this,
                         [running](QMediaRecorder::RecorderState s) mutable {
                           if (s == QMediaRecorder::RecordingState) running.complete(true);
                         });
  auto onError = connect(recorder_, &QMediaRecorder::errorOccurred, this,
                         [running](QMediaRecorder::Error, const QString& text) mutable {
                           running.completeError(AudioRecorderError(text));
                         });
  recorder_->record();
  std::exception_ptr failure;
  try {
    co_await within(running.future(), running, kStateTimeout, QStringLiteral("starting the recorder"));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!guard) throw AudioRecorderError(QStringLiteral("recorder gone"));
  disconnect(onState);
  disconnect(onError);
  if (failure) {
    recorder_->stop();
    std::rethrow_exception(failure);
  }
  startMeter();
}

QCoro::Task<std::optional<QString>> QtAudioRecorderPlugin::stop() {
  stopMeter();
  if (!recorder_ || recorder_->recorderState() == QMediaRecorder::StoppedState) co_return std::nullopt;
  Completer<bool> stopped;
  QPointer<QObject> guard(this);
  auto onState = connect(recorder_, &QMediaRecorder::recorderStateChanged, this,
                         [stopped](QMediaRecorder::RecorderState s) mutable {
                           if (s == QMediaRecorder::StoppedState) stopped.complete(true);
                         });
  recorder_->stop();
  std::exception_ptr failure;
  try {
    co_await within(stopped.future(), stopped, kStateTimeout, QStringLiteral("finishing the recording"));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!guard) co_return std::nullopt;
  disconnect(onState);
  if (failure) std::rethrow_exception(failure);
  const QString written = recorder_->actualLocation().toLocalFile();
  if (written.isEmpty()) co_return std::nullopt;
  co_return written;
}

QCoro::Task<> QtAudioRecorderPlugin::cancel() {
  stopMeter();
  if (recorder_ && recorder_->recorderState() != QMediaRecorder::StoppedState) {
    try {
      co_await stop();
    } catch (...) {
    }
  }
}

void QtAudioRecorderPlugin::startMeter() {
  stopMeter();
  QAudioFormat format;
  format.setSampleRate(16000);
  format.setChannelCount(1);
  format.setSampleFormat(QAudioFormat::Int16);
  meterSource_ = new QAudioSource(input_->device(), format, this);
  meterIo_ = meterSource_->start();
  meterTimer_ = Clock::current().startPeriodic(kAmplitudeInterval, [this] {
    const QByteArray pcm = meterIo_ ? meterIo_->readAll() : QByteArray();
    amplitude_.add(dbfsOf(pcm));
  });
}

void QtAudioRecorderPlugin::stopMeter() {
  meterTimer_.cancel();
  if (meterSource_) {
    meterSource_->stop();
    meterSource_->deleteLater();
  }
  meterSource_ = nullptr;
  meterIo_ = nullptr;
}

}  // namespace vemba
