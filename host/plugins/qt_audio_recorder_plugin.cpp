/*
 * Records the microphone to a file through a capture object made by a plugin module that is loaded
 * on demand, and broadcasts the input level while recording. start() and stop() turn the capture's
 * callbacks into awaited results: each installs handlers that feed a completer, makes its request,
 * waits with a time limit and then clears the handlers. The level meter is started at the end of a
 * successful start() and is stopped first by stop(), cancel() and the destructor.
 */
#include "plugins/qt_audio_recorder_plugin.h"

#include <QCoreApplication>
#include <QDir>
#include <QPluginLoader>
#include <QPointer>

#include <cmath>
#include <limits>

#include "core/async/completer.h"
#include "core/utils/debug_log.h"
#include "plugins/audio_capture.h"

namespace vemba {

namespace {

// Waits for `done` or until the time is up.
template <class T>
QCoro::Task<T> within(Future<T> done, Completer<T> result, std::chrono::milliseconds limit, QString what) {
  // The timer fails the same completer that the capture's events complete, so the one co_await
  // below ends by either route.
  TimerHandle timer = Clock::current().startTimer(limit, [result, what]() mutable {
    result.completeError(AudioRecorderError(what + QStringLiteral(" timed out")));
  });
  // Stops the timer on every way out of the coroutine, including an exception thrown by the
  // co_await.
  struct Cancel {
    TimerHandle& t;
    ~Cancel() { t.cancel(); }
  } cancel{timer};
  co_return co_await done;
}

}  // namespace

QtAudioRecorderPlugin::QtAudioRecorderPlugin(QString module) : module_(std::move(module)) {}

QtAudioRecorderPlugin::~QtAudioRecorderPlugin() {
  // The timer's callback uses this object and its capture, so it has to be cancelled before either
  // goes away.
  stopMeter();
  if (capture_) capture_->stop();
}

QString QtAudioRecorderPlugin::moduleFile() {
  return QDir(QCoreApplication::applicationDirPath())
      .absoluteFilePath(QStringLiteral(VEMBA_MEDIA_MODULE_DIR "/libvemba_media.so"));
}

AudioCapture& QtAudioRecorderPlugin::capture() {
  // Only a success is remembered: a failed load throws before capture_ is set, so the next call
  // tries the module again.
  if (capture_) return *capture_;
  // The loader keeps the module loaded for the rest of the process: the capture's code lives in it.
  QPluginLoader loader(module_);
  // The cast gives null both when nothing was loaded and when the module's object lacks the
  // factory interface, so one check covers both.
  auto* factory = qobject_cast<AudioCaptureFactory*>(loader.instance());
  if (!factory) throw AudioRecorderError(QStringLiteral("the media module did not load: ") + loader.errorString());
  capture_ = factory->create();
  return *capture_;
}

void QtAudioRecorderPlugin::useFfmpegBackend() {
  // True for a variable that is unset and for one set to nothing; a named backend is left as it
  // is.
  if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

double QtAudioRecorderPlugin::dbfsOf(const QByteArray& pcm16) {
  // Whole samples only: 5 bytes count as 2 samples and the last byte is ignored.
  const qsizetype count = pcm16.size() / 2;
  if (count == 0) return -std::numeric_limits<double>::infinity();
  const auto* samples = reinterpret_cast<const qint16*>(pcm16.constData());
  double sum = 0;
  for (qsizetype i = 0; i < count; ++i) sum += double(samples[i]) * samples[i];
  const double rms = std::sqrt(sum / double(count));
  if (rms <= 0) return -std::numeric_limits<double>::infinity();
  // Samples that all sit at 16384 or -16384 have an RMS of 16384, half of full scale, which gives
  // 20·log10(0.5), about -6.02 dBFS. Samples all at -32768 give 0.
  return 20 * std::log10(rms / 32768.0);
}

QCoro::Task<bool> QtAudioRecorderPlugin::hasPermission() {
  try {
    co_return capture().hasInput();
  } catch (const AudioRecorderError& e) {
    debugLog(QStringLiteral("recorder: ") + QString::fromStdString(e.what()));
    // A module that does not load counts as no permission here, while hasInputDevice() answers
    // true for the same failure.
    co_return false;
  }
}

QCoro::Task<bool> QtAudioRecorderPlugin::hasInputDevice() {
  try {
    co_return capture().hasInput();
  } catch (const AudioRecorderError&) {
    co_return true;  // without the module nothing is known about the devices: a failure, not a missing one
  }
}

QCoro::Task<> QtAudioRecorderPlugin::start(QString path, AudioRecordConfig config) {
  AudioCapture& media = capture();
  Completer<bool> running;
  // The handlers are in place before record() is called, so a change reported during that call is
  // not missed.
  media.setEvents(
      {.recordingChanged =
           [running](bool recording) mutable {
             if (recording) running.complete(true);
           },
       .failed = [running](const QString& text) mutable { running.completeError(AudioRecorderError(text)); }});
  // An empty text means the request was accepted; anything else is the reason it was refused, and
  // becomes the exception's message.
  const QString refused = media.record(path, config.sampleRate, config.channels, config.bitRate);
  if (!refused.isEmpty()) {
    media.setEvents({});
    throw AudioRecorderError(refused);
  }
  // This object may be destroyed during the wait, and the capture that `media` refers to goes with
  // it. The guard then turns null and is checked before either is used again.
  QPointer<QObject> guard(this);
  std::exception_ptr failure;
  try {
    co_await within(running.future(), running, kStateTimeout, QStringLiteral("starting the recorder"));
  } catch (...) {
    // Kept rather than handled here, so that the guard check and the clearing of the handlers run
    // for success and failure alike.
    failure = std::current_exception();
  }
  if (!guard) throw AudioRecorderError(QStringLiteral("recorder gone"));
  media.setEvents({});
  if (failure) {
    // After a timeout the capture may still be starting, so it is told to stop before the error
    // goes to the caller.
    media.stop();
    std::rethrow_exception(failure);
  }
  startMeter();
}

QCoro::Task<std::optional<QString>> QtAudioRecorderPlugin::stop() {
  stopMeter();
  // Stopping when nothing is being recorded is no error: it gives no path, and does not load the
  // module.
  if (!capture_ || !capture_->isRecording()) co_return std::nullopt;
  AudioCapture& media = *capture_;
  Completer<bool> stopped;
  // Only the end of the recording completes this wait; without it the time limit turns into the
  // error.
  media.setEvents({.recordingChanged =
                       [stopped](bool recording) mutable {
                         if (!recording) stopped.complete(true);
                       },
                   .failed = {}});
  media.stop();
  QPointer<QObject> guard(this);
  std::exception_ptr failure;
  try {
    co_await within(stopped.future(), stopped, kStateTimeout, QStringLiteral("finishing the recording"));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!guard) co_return std::nullopt;
  media.setEvents({});
  if (failure) std::rethrow_exception(failure);
  const QString written = media.writtenFile();
  if (written.isEmpty()) co_return std::nullopt;
  co_return written;
}

// Ends a recording through stop() and drops both its path and its errors, so a stop that fails or
// times out does not reach the caller.
QCoro::Task<> QtAudioRecorderPlugin::cancel() {
  stopMeter();
  if (capture_ && capture_->isRecording()) {
    try {
      co_await stop();
    } catch (...) {
    }
  }
}

void QtAudioRecorderPlugin::startMeter() {
  // Ends an earlier timer first, so that two never feed the level at once. The capture exists by
  // now because start() has fetched it.
  stopMeter();
  capture_->startMeter();
  meterTimer_ =
      Clock::current().startPeriodic(kAmplitudeInterval, [this] { amplitude_.add(dbfsOf(capture_->readMeter())); });
}

void QtAudioRecorderPlugin::stopMeter() {
  meterTimer_.cancel();
  if (capture_) capture_->stopMeter();
}

}  // namespace vemba
#include "moc_qt_audio_recorder_plugin.cpp"
