/*
 * Keeps one fix as the notifier's state: record() replaces it, fresh() gives its point back while
 * it is young enough, and a change of user clears it.
 */
#include "features/location/presentation/last_fix.h"

#include "core/async/clock.h"
#include "features/auth/domain/auth_providers.h"

namespace vemba {

std::optional<LastFix> LastFixNotifier::build() {
  ref().watch(currentUidProvider);
  return std::nullopt;
}

QDateTime LastFixNotifier::record(const GeoPoint& point) {
  const Clock& clock = Clock::current();
  const QDateTime at = clock.now();
  setState(LastFix{at, clock.monotonic(), point});
  return at;
}

std::optional<GeoPoint> LastFixNotifier::fresh() const {
  if (!hasState() || !state()) return std::nullopt;
  // Only the monotonic time decides the age; a fix exactly 30 minutes old still passes.
  if (Clock::current().monotonic() - state()->taken > kFreshFor) return std::nullopt;
  return state()->point;
}

const NotifierProvider<LastFixNotifier> lastFixProvider = NotifierProvider<LastFixNotifier>("lastFixProvider");

}  // namespace vemba
