#pragma once

#include <QDateTime>

#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/async/clock.h"
#include "core/async/completer.h"
#include "core/container/container.h"
#include "features/dictation/domain/dictation_state.h"
#include "features/dictation/domain/transcriber.h"
#include "features/dictation/domain/voice_recorder.h"

namespace vemba {

// Names one dictation from its start until it ends in any way. A control acts on, stops, cancels or
// reports a dictation only while it holds that dictation's token, so one control can never end or
// send another's recording.
struct DictationToken {
  quint64 id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const DictationToken&) const = default;
};

struct DictationStart {
  // Empty when nothing began (not idle, or torn down).
  DictationToken token;
  // True once recording runs.
  QCoro::Task<bool> started;
};

// The one dictation of the app: records, transcribes and turns every outcome into a short notice.
class DictationNotifier : public Notifier<DictationState> {
public:
  static constexpr Duration kSlowStart{350};
  static constexpr Duration kTick{1000};
  static constexpr Duration kNotice{3000};
  static constexpr qint64 kMinClipMs = 400;

  // The microphone could not be started: not allowed, or a failure.
  static inline const QString kMicrophoneNotice = QStringLiteral("Vemba needs the microphone to hear you.");
  // There is no input device to start.
  static inline const QString kNoMicrophoneNotice =
      QStringLiteral("Vemba can't hear a microphone. Check that one is connected, then try again.");
  static inline const QString kCancelledNotice = QStringLiteral("Recording cancelled");
  static inline const QString kTooShortNotice = QStringLiteral("That was too short. Try again.");
  static inline const QString kUnclearNotice = QStringLiteral("I couldn't make that out. Try again.");
  static inline const QString kDeclinedNotice = QStringLiteral("You can still type what you need");

  DictationState build() override;

  DictationStart start();
  // The transcript, trimmed and not empty, or nothing (the reason is the notice).
  QCoro::Task<std::optional<QString>> finish(DictationToken token);
  // Stops at once and hands over the pending transcript; nothing when there was no recording of at
  // least kMinClipMs to send.
  std::optional<QCoro::Task<std::optional<QString>>> release(DictationToken token);
  QCoro::Task<> cancel(DictationToken token, bool quiet = false);
  // A notice while idle; otherwise nothing.
  void say(const QString& text);

  bool isActive() const { return !disposed_ && hasState() && state().phase != DictationPhase::idle; }
  // Whether the token names the dictation under way.
  bool holds(DictationToken token) const { return token && token.id == owner_ && isActive(); }
  // The dictation whose end the current notice reports (empty for a notice of nobody's dictation).
  DictationToken noticeOwner() const { return DictationToken{noticeOwner_}; }

private:
  QCoro::Task<bool> run(quint64 generation);
  QCoro::Task<std::optional<QString>> words(std::shared_ptr<Transcriber> transcriber,
                                            Future<std::shared_ptr<VoiceClip>> clip);
  void sayAs(quint64 owner, const QString& text);
  void stopMeters();
  qint64 recordedMs() const;
  QDateTime now();
  std::shared_ptr<VoiceRecorder> recorder();
  std::shared_ptr<Transcriber> transcriber();
  static QString noticeFor(std::exception_ptr error);

  quint64 generation_ = 0;
  quint64 owner_ = 0;
  quint64 noticeOwner_ = 0;
  bool disposed_ = false;
  std::optional<Future<>> pending_;
  TimerHandle slowTimer_;
  TimerHandle ticker_;
  TimerHandle noticeTimer_;
  std::shared_ptr<Broadcast<double>::Subscription> levels_;
  std::optional<QDateTime> startedAt_;
};

}  // namespace vemba
