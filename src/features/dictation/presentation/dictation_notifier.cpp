/*
 * Runs a dictation from idle through starting, recording and transcribing, and back to idle with a
 * text or a notice. start() issues a token; finish() shows the transcribing phase while it waits,
 * whereas release() returns to idle at once and transcribes in the background. start(), release()
 * and cancel() raise generation_, and asynchronous steps compare it with the number they began
 * with to learn that they were overtaken. pending_ completes when the recorder has let go of the
 * previous recording, and the next start waits for it.
 */
#include "features/dictation/presentation/dictation_notifier.h"

#include "core/network/api_exception.h"
#include "core/network/describe_error.h"
#include "features/dictation/presentation/dictation_providers.h"

namespace vemba {

namespace {

using namespace std::chrono_literals;

const QString kMime = QStringLiteral("audio/mp4");

// Wraps a value known at once in a task, for a start that is refused.
QCoro::Task<bool> answered(bool value) { co_return value; }

// Runs the action and swallows any failure, also one thrown before its task exists.
QCoro::Task<> quietly(std::function<QCoro::Task<>()> action) {
  try {
    QCoro::Task<> task = action();
    co_await std::move(task);
  } catch (...) {
  }
}

QCoro::Task<> completeAfter(QCoro::Task<> task, Completer<> done) {
  try {
    co_await std::move(task);
  } catch (...) {
  }
  done.complete();
}

// The operation as a future that completes, whatever its outcome, once it has ended.
Future<> tracked(QCoro::Task<> task) {
  Completer<> done;
  // The returned task is dropped on purpose: a QCoro task starts when called and runs on without
  // its handle.
  completeAfter(std::move(task), done);
  return done.future();
}

// Passes the clip or the error to one future and then completes the other in either case, so a
// start waiting on it is not stuck after a failed stop.
QCoro::Task<> settle(QCoro::Task<std::shared_ptr<VoiceClip>> task, Completer<std::shared_ptr<VoiceClip>> clip,
                     Completer<> done) {
  try {
    clip.complete(co_await std::move(task));
  } catch (...) {
    clip.completeError(std::current_exception());
  }
  done.complete();
}

}  // namespace

DictationState DictationNotifier::build() {
  ref().onDispose([this] {
    // Set before the timers are cancelled; coroutines resuming later read it and leave the state
    // alone.
    disposed_ = true;
    slowTimer_.cancel();
    ticker_.cancel();
    noticeTimer_.cancel();
    if (levels_) levels_->cancel();
  });
  return DictationState::idle();
}

QDateTime DictationNotifier::now() { return ref().read(dictationClockProvider)(); }
std::shared_ptr<VoiceRecorder> DictationNotifier::recorder() { return ref().read(voiceRecorderProvider); }
std::shared_ptr<Transcriber> DictationNotifier::transcriber() { return ref().read(transcriberProvider); }

// Gives milliseconds by the provided clock, or 0 when no recording has started yet.
qint64 DictationNotifier::recordedMs() const {
  return startedAt_ ? startedAt_->msecsTo(const_cast<DictationNotifier*>(this)->now()) : 0;
}

void DictationNotifier::stopMeters() {
  ticker_.cancel();
  if (levels_) levels_->cancel();
  levels_.reset();
}

// Replaces the whole state, so the phase becomes idle as well. An owner that still holds the
// dictation gives it up here.
void DictationNotifier::sayAs(quint64 owner, const QString& text) {
  if (disposed_) return;
  noticeOwner_ = owner;
  if (owner == owner_) owner_ = 0;
  setState(DictationState::withNotice(text));
  noticeTimer_.cancel();
  noticeTimer_ = Clock::current().startTimer(kNotice, [this, text] {
    // Clears only the notice this timer was started for: a new phase or another text since then is
    // left alone.
    if (disposed_ || state().phase != DictationPhase::idle || state().notice != text) return;
    setState(state().copyWith(std::nullopt, std::nullopt, std::nullopt, /*clearNotice=*/true));
  });
}

// Speaks only while idle, so a background transcription that fails late cannot knock out a newer
// recording.
void DictationNotifier::say(const QString& text) {
  if (disposed_ || state().phase != DictationPhase::idle) return;
  sayAs(0, text);
}

QString DictationNotifier::noticeFor(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const ApiException& e) {
    // Status 422 gets the same notice as an empty transcript; other API errors show their own
    // message.
    return e.statusCode() == 422 ? kUnclearNotice : e.message();
  } catch (const std::exception& e) {
    return describeError(e);
  } catch (...) {
    return describeError(std::current_exception());
  }
}

// Switches to starting before any waiting, so a second call finds the phase taken and gets a
// default token and false. The token is returned at once, which lets the caller cancel while the
// recorder is still being opened.
DictationStart DictationNotifier::start() {
  if (disposed_ || state().phase != DictationPhase::idle) return {DictationToken{}, answered(false)};
  const quint64 generation = ++generation_;
  owner_ = generation;
  noticeTimer_.cancel();
  setState(DictationState::of(DictationPhase::starting));
  slowTimer_.cancel();
  slowTimer_ = Clock::current().startTimer(kSlowStart, [this, generation] {
    if (generation != generation_ || state().phase != DictationPhase::starting) return;
    setState(state().copyWith(std::nullopt, std::nullopt, true));
  });
  return {DictationToken{generation}, run(generation)};
}

QCoro::Task<bool> DictationNotifier::run(quint64 generation) {
  // The notifier may be destroyed during an await; the guard is tested before any member is
  // touched.
  auto alive = lifetime().guard();
  std::shared_ptr<VoiceRecorder> voice = recorder();
  bool started = false;
  bool noDevice = false;
  try {
    if (pending_) {
      // Awaits a copy, as pending_ may be replaced meanwhile.
      Future<> previous = *pending_;
      co_await previous;
    }
    // Checked again after the wait, so that a start cancelled in between does not open the
    // microphone.
    if (alive && !disposed_ && generation == generation_) started = co_await voice->start();
  } catch (const NoMicrophone&) {
    noDevice = true;
  } catch (...) {
    started = false;
  }
  if (!alive || disposed_ || generation != generation_) {
    // The recorder opened after this start was overtaken, so no one else will use the recording
    // and it is discarded here.
    if (started) {
      // Named first: g++ 12 destroys a closure written inside co_await twice.
      QCoro::Task<> discard = quietly([voice] { return voice->cancel(); });
      co_await std::move(discard);
    }
    co_return false;
  }
  slowTimer_.cancel();
  if (!started) {
    sayAs(generation, noDevice ? kNoMicrophoneNotice : kMicrophoneNotice);
    co_return false;
  }
  // Time counts from here, not from start(), so a slow opening does not make a short clip look
  // long enough.
  startedAt_ = now();
  setState(DictationState::of(DictationPhase::recording));
  levels_ =
      std::make_shared<Broadcast<double>::Subscription>(voice->levels().listen([this, generation](const double& level) {
        if (generation != generation_ || state().phase != DictationPhase::recording) return;
        QList<double> levels = state().levels;
        levels.append(level);
        // Drops the oldest: with a limit of 34, the 35th level removes one from the front.
        if (levels.size() > DictationState::kMaxLevels) levels.remove(0, levels.size() - DictationState::kMaxLevels);
        setState(state().copyWith(std::move(levels)));
      }));
  ticker_ = Clock::current().startPeriodic(kTick, [this, generation] {
    if (generation != generation_ || state().phase != DictationPhase::recording) return;
    setState(state().copyWith(std::nullopt, state().seconds + 1));
  });
  co_return true;
}

QCoro::Task<std::optional<QString>> DictationNotifier::finish(DictationToken token) {
  if (disposed_ || state().phase != DictationPhase::recording || !holds(token)) co_return std::nullopt;
  auto alive = lifetime().guard();
  const quint64 generation = generation_;
  stopMeters();
  // Measured before waiting for the recorder to stop, so that delay is not counted.
  const qint64 recorded = recordedMs();
  setState(DictationState::of(DictationPhase::transcribing));
  std::shared_ptr<VoiceRecorder> voice = recorder();
  std::shared_ptr<Transcriber> words = transcriber();
  // The order matters: alive is tested first because the other two read members of this object.
  auto abandoned = [&] { return !alive || disposed_ || generation != generation_; };

  std::shared_ptr<VoiceClip> clip;
  std::optional<QString> result;
  std::optional<QString> notice;
  try {
    clip = co_await voice->stop();
    if (!abandoned()) {
      if (!clip) {
        notice = kUnclearNotice;
      } else if (recorded < kMinClipMs) {
        // The length is judged after the stop, when there is a clip, which is deleted below
        // without being sent.
        notice = kTooShortNotice;
      } else {
        const QByteArray bytes = co_await clip->bytes();
        if (!abandoned()) {
          if (bytes.isEmpty()) {
            notice = kUnclearNotice;
          } else {
            const QString text = (co_await words->transcribe(bytes, kMime)).trimmed();
            if (!abandoned()) {
              if (text.isEmpty())
                notice = kUnclearNotice;
              else
                result = text;
            }
          }
        }
      }
    }
  } catch (...) {
    if (!abandoned()) notice = noticeFor(std::current_exception());
  }
  // Reached after success, failure and abandonment alike, so the audio file is removed before the
  // outcome is settled.
  if (clip) co_await clip->delete_();
  if (abandoned()) co_return std::nullopt;
  if (notice) {
    sayAs(generation, *notice);
    co_return std::nullopt;
  }
  owner_ = 0;
  setState(DictationState::idle());
  co_return result;
}

// Returns nullopt when nothing will be transcribed, otherwise a task for the text. The state is
// idle again before the recorder has stopped, so a new start is accepted at once and waits on
// pending_.
std::optional<QCoro::Task<std::optional<QString>>> DictationNotifier::release(DictationToken token) {
  if (disposed_ || state().phase != DictationPhase::recording || !holds(token)) return std::nullopt;
  ++generation_;
  stopMeters();
  const qint64 recorded = recordedMs();
  std::shared_ptr<VoiceRecorder> voice = recorder();
  if (recorded < kMinClipMs) {
    sayAs(token.id, kTooShortNotice);
    pending_ = tracked(quietly([voice] { return voice->cancel(); }));
    return std::nullopt;
  }
  owner_ = 0;
  setState(DictationState::idle());
  Completer<std::shared_ptr<VoiceClip>> clip;
  Completer<> done;
  try {
    settle(voice->stop(), clip, done);
  } catch (...) {
    // voice->stop() may throw before giving a task; both futures are completed here, or words()
    // and the next start would wait forever.
    clip.completeError(std::current_exception());
    done.complete();
  }
  // Completes when the recorder has stopped, not when the words arrive, so transcription does not
  // hold up the next recording.
  pending_ = done.future();
  return words(transcriber(), clip.future());
}

// Checks no generation: the text is returned even if another dictation has begun. Without a text
// it leaves a notice, through say().
QCoro::Task<std::optional<QString>> DictationNotifier::words(std::shared_ptr<Transcriber> transcriber,
                                                             Future<std::shared_ptr<VoiceClip>> clip) {
  auto alive = lifetime().guard();
  std::shared_ptr<VoiceClip> file;
  std::optional<QString> result;
  QString notice = kUnclearNotice;
  try {
    file = co_await clip;
    if (file) {
      const QByteArray bytes = co_await file->bytes();
      if (!bytes.isEmpty()) {
        const QString text = (co_await transcriber->transcribe(bytes, kMime)).trimmed();
        if (!text.isEmpty()) result = text;
      }
    }
  } catch (...) {
    notice = noticeFor(std::current_exception());
  }
  if (file) co_await file->delete_();
  if (!result && alive) say(notice);
  co_return result;
}

QCoro::Task<> DictationNotifier::cancel(DictationToken token, bool quiet) {
  if (disposed_ || state().phase == DictationPhase::idle || !holds(token)) co_return;
  // Saved first, since the state is reset before the phase is needed below.
  const DictationPhase phase = state().phase;
  ++generation_;
  slowTimer_.cancel();
  stopMeters();
  if (quiet) {
    owner_ = 0;
    setState(DictationState::idle());
  } else {
    sayAs(token.id, kCancelledNotice);
  }
  // While transcribing, finish() has already asked the recorder to stop; raising the generation
  // makes it drop the result and delete the clip.
  if (phase == DictationPhase::starting || phase == DictationPhase::recording) {
    std::shared_ptr<VoiceRecorder> voice = recorder();
    Future<> discarding = tracked(quietly([voice] { return voice->cancel(); }));
    // Set before the await, so a start made during the discarding waits for it.
    pending_ = discarding;
    co_await discarding;
  }
}

}  // namespace vemba
