#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace vemba {

enum class DictationPhase { idle, starting, recording, transcribing };

QString toString(DictationPhase phase);

// What the dictation shows. A change of phase always starts from a fresh state (only the phase set).
struct DictationState {
  static constexpr int kMaxLevels = 34;

  DictationPhase phase = DictationPhase::idle;
  // Newest last, each from 0.05 to 1.0, at most kMaxLevels.
  QList<double> levels;
  int seconds = 0;
  bool slowStart = false;
  std::optional<QString> notice;

  static DictationState idle() { return {}; }
  static DictationState of(DictationPhase phase) {
    DictationState s;
    s.phase = phase;
    return s;
  }
  static DictationState withNotice(QString text) {
    DictationState s;
    s.notice = std::move(text);
    return s;
  }

  DictationState copyWith(std::optional<QList<double>> levels = std::nullopt, std::optional<int> seconds = std::nullopt,
                          std::optional<bool> slowStart = std::nullopt, bool clearNotice = false) const;

  // "m:ss".
  QString elapsedLabel() const;
  QString toString() const;

  bool operator==(const DictationState&) const = default;
};

size_t qHash(const DictationState& state, size_t seed = 0);

}  // namespace vemba
