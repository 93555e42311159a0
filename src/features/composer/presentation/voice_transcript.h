#pragma once

#include <QString>

#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

namespace vemba {

// A recording sent as a voice message: its transcript is still coming (nothing when it fails). A value
// that can travel through a signal; copies share the one transcript, which the first take() gets.
class VoiceTranscript {
public:
  VoiceTranscript() = default;
  explicit VoiceTranscript(QCoro::Task<std::optional<QString>> transcript);
  // The transcript; after the first take(), a task that gives nothing.
  QCoro::Task<std::optional<QString>> take() const;

private:
  std::shared_ptr<std::optional<QCoro::Task<std::optional<QString>>>> task_;
};

}  // namespace vemba
