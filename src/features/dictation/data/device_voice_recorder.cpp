/*
 * Records the microphone into a private file through the platform recorder and hands the result
 * over as a clip. Each public method passes the shared Parts to a free coroutine, so work under
 * way survives the destruction of the DeviceVoiceRecorder. start() creates the file and remembers
 * its path; stop() or cancel() takes that path out again and either turns it into a clip or
 * deletes it. Amplitudes flow separately, converted by levelFor() into the levels broadcast.
 */
#include "features/dictation/data/device_voice_recorder.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

#include "core/async/clock.h"
#include "features/dictation/data/recording_files.h"

namespace vemba {

QCoro::Task<QByteArray> FileVoiceClip::bytes() {
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly)) co_return QByteArray();
  co_return file.readAll();
}

QCoro::Task<> FileVoiceClip::delete_() {
  QFile::remove(path_);
  co_return;
}

// Maps -60..0 dBFS to 0..1 and then clamps: -30 gives 0.5, -60 gives 0 and is raised to 0.05, and
// +3 is cut to 1. NaN is caught first because clamping would not remove it.
double levelFor(double dbfs) {
  if (std::isnan(dbfs) || (std::isinf(dbfs) && dbfs < 0)) return 0.05;
  return std::clamp((dbfs + 60) / 60, 0.05, 1.0);
}

const AudioRecordConfig DeviceVoiceRecorder::kConfig{};

struct DeviceVoiceRecorder::Parts {
  Factory factory;
  FolderGetter folder;
  std::shared_ptr<AudioRecorder> platform;
  std::optional<QString> path;
  Broadcast<double> levels;
  Broadcast<double>::Subscription amplitude;

  AudioRecorder* recorder() {
    // A null from the factory is not kept, so the next call asks again. The listener captures a
    // copy of the broadcast rather than Parts, which owns the subscription.
    if (!platform && factory) {
      platform = factory();
      if (platform)
        amplitude =
            platform->amplitude().listen([levels = levels](const double& db) mutable { levels.add(levelFor(db)); });
    }
    return platform.get();
  }
};

namespace {

using Parts = DeviceVoiceRecorder::Parts;

QCoro::Task<bool> startWith(std::shared_ptr<Parts> parts) {
  AudioRecorder* recorder = parts->recorder();
  if (!recorder || !recorder->isAvailable()) co_return false;
  // Holds the recorder across the awaits, since disposeWith() may reset parts->platform in the
  // meantime.
  std::shared_ptr<AudioRecorder> keep = parts->platform;
  if (!co_await keep->hasPermission()) {
    // Tells a missing device, which throws, from a refused permission, which returns false.
    if (!co_await keep->hasInputDevice()) throw NoMicrophone();
    co_return false;
  }
  const std::optional<QString> folder = parts->folder ? parts->folder() : std::nullopt;
  if (!folder) throw AudioRecorderError(QStringLiteral("no private folder for recordings"));
  const std::optional<QString> path = RecordingFiles::create(*folder, Clock::current().now());
  if (!path) throw AudioRecorderError(QStringLiteral("could not create a recording file"));
  try {
    co_await keep->start(*path, DeviceVoiceRecorder::kConfig);
  } catch (...) {
    // The file already exists, still empty, so a failed start has to remove it before passing the
    // error on.
    QFile::remove(*path);
    throw;
  }
  parts->path = path;
  co_return true;
}

std::shared_ptr<VoiceClip> clipAt(const std::optional<QString>& path) {
  if (!path || path->isEmpty()) return nullptr;
  const QFileInfo info(*path);
  if (!info.exists() || !info.isFile()) return nullptr;
  // An empty file holds no recording; it is deleted here because no clip will exist to do it.
  if (info.size() == 0) {
    QFile::remove(*path);
    return nullptr;
  }
  return std::make_shared<FileVoiceClip>(*path);
}

QCoro::Task<std::shared_ptr<VoiceClip>> stopWith(std::shared_ptr<Parts> parts) {
  if (!parts->platform) co_return std::shared_ptr<VoiceClip>();
  std::shared_ptr<AudioRecorder> keep = parts->platform;
  // Takes the path before the first await, so a stop or cancel arriving meanwhile cannot act on
  // the same file.
  const std::optional<QString> remembered = std::exchange(parts->path, std::nullopt);
  std::optional<QString> reported;
  try {
    reported = co_await keep->stop();
  } catch (...) {
    if (remembered) QFile::remove(*remembered);
    throw;
  }
  // A file the recorder wrote elsewhere than asked is still this recording's; the asked-for one goes.
  if (reported && remembered && *reported != *remembered) QFile::remove(*remembered);
  co_return clipAt(reported ? reported : remembered);
}

QCoro::Task<> cancelWith(std::shared_ptr<Parts> parts) {
  const std::optional<QString> path = std::exchange(parts->path, std::nullopt);
  // The error is kept until the file is gone and then rethrown, so a failing recorder does not
  // leave its recording behind.
  std::exception_ptr failure;
  if (parts->platform) {
    std::shared_ptr<AudioRecorder> keep = parts->platform;
    try {
      co_await keep->cancel();
    } catch (...) {
      failure = std::current_exception();
    }
  }
  if (path) QFile::remove(*path);
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> disposeWith(std::shared_ptr<Parts> parts) {
  try {
    co_await cancelWith(parts);
  } catch (...) {
  }
  parts->amplitude.cancel();
  parts->platform.reset();
}

}  // namespace

DeviceVoiceRecorder::DeviceVoiceRecorder(Factory factory, FolderGetter folder)
    : parts_(std::make_shared<Parts>(Parts{std::move(factory), std::move(folder), nullptr, std::nullopt, {}, {}})) {}

DeviceVoiceRecorder::~DeviceVoiceRecorder() = default;

QCoro::Task<bool> DeviceVoiceRecorder::start() { return startWith(parts_); }
QCoro::Task<std::shared_ptr<VoiceClip>> DeviceVoiceRecorder::stop() { return stopWith(parts_); }
QCoro::Task<> DeviceVoiceRecorder::cancel() { return cancelWith(parts_); }
Broadcast<double> DeviceVoiceRecorder::levels() { return parts_->levels; }
QCoro::Task<> DeviceVoiceRecorder::dispose() { return disposeWith(parts_); }

}  // namespace vemba
