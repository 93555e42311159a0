/*
 * Copies, formats and hashes the dictation's state, a plain value that changes by being replaced.
 */
#include "features/dictation/domain/dictation_state.h"

#include <QHash>

namespace vemba {

QString toString(DictationPhase phase) {
  switch (phase) {
    case DictationPhase::idle: return QStringLiteral("DictationPhase.idle");
    case DictationPhase::starting: return QStringLiteral("DictationPhase.starting");
    case DictationPhase::recording: return QStringLiteral("DictationPhase.recording");
    case DictationPhase::transcribing: return QStringLiteral("DictationPhase.transcribing");
  }
  return {};
}

// An argument left as nullopt keeps the current value. The phase is carried over and a notice can
// be cleared but not set; of() and withNotice() build such states afresh.
DictationState DictationState::copyWith(std::optional<QList<double>> levels, std::optional<int> seconds,
                                        std::optional<bool> slowStart, bool clearNotice) const {
  DictationState next = *this;
  if (levels) next.levels = std::move(*levels);
  if (seconds) next.seconds = *seconds;
  if (slowStart) next.slowStart = *slowStart;
  if (clearNotice) next.notice.reset();
  return next;
}

QString DictationState::elapsedLabel() const {
  // Pads the seconds to two digits and lets the minutes grow: 65 gives "1:05" and 3600 gives
  // "60:00".
  return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString DictationState::toString() const {
  QString text =
      QStringLiteral("DictationState(%1, %2 levels, %3s").arg(vemba::toString(phase)).arg(levels.size()).arg(seconds);
  if (slowStart) text += QStringLiteral(", slow");
  if (notice) text += QStringLiteral(", \"%1\"").arg(*notice);
  return text + QLatin1Char(')');
}

size_t qHash(const DictationState& state, size_t seed) {
  size_t levels = 0;
  // Each level's hash seeds the next, so the order of the levels counts.
  for (double level : state.levels) levels = ::qHash(level, levels);
  // has_value() goes in as well, because an absent notice and an empty one both hash as an empty
  // string here but compare unequal.
  return qHashMulti(seed, int(state.phase), levels, state.seconds, state.slowStart, state.notice.value_or(QString()),
                    state.notice.has_value());
}

}  // namespace vemba
