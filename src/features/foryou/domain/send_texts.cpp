/*
 * Turns a pending send into what a card can show: one status line for its state and the fraction
 * of its countdown still left.
 */
#include "features/foryou/domain/send_texts.h"

#include <algorithm>

namespace vemba {

QString sendStatusText(const PendingSend& send, bool compact) {
  switch (send.state) {
    case SendState::waiting:
    case SendState::sending: return send.doing + QStringLiteral("…");
    case SendState::sent: return QStringLiteral("✓ ") + send.done;
    case SendState::stopped: return compact ? QStringLiteral("Stopped, not sent.") : send.stopped;
    case SendState::failed:
      if (compact) return QStringLiteral("Not sent");
      return send.note ? send.failed + QStringLiteral(": ") + *send.note : send.failed;
  }
  return {};
}

double sendDrained(const PendingSend& send, const QDateTime& now) {
  if (send.seconds == 0) return 0;
  const double left = static_cast<double>(now.msecsTo(send.at));
  // With a 10 second countdown and 4 seconds left, 4000 / 10000 gives 0.4; the clamp keeps a time
  // already passed at 0.
  return std::clamp(left / (static_cast<double>(send.seconds) * 1000.0), 0.0, 1.0);
}

}  // namespace vemba
