/*
 * Hands a pending transcript to the first caller of take(), through one slot that the copies
 * share.
 */
#include "features/composer/presentation/voice_transcript.h"

namespace vemba {

namespace {
QCoro::Task<std::optional<QString>> noTranscript() { co_return std::nullopt; }
}  // namespace

VoiceTranscript::VoiceTranscript(QCoro::Task<std::optional<QString>> transcript)
    : task_(std::make_shared<std::optional<QCoro::Task<std::optional<QString>>>>(std::move(transcript))) {}

QCoro::Task<std::optional<QString>> VoiceTranscript::take() const {
  if (!task_ || !*task_) return noTranscript();
  QCoro::Task<std::optional<QString>> task = std::move(**task_);
  // A moved-from task still fills the optional; the reset makes later calls find it empty.
  task_->reset();
  return task;
}

}  // namespace vemba
