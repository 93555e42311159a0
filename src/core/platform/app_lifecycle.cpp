/*
 * Spells each lifecycle state as its qualified enumerator name. The switch has no default, so a
 * compiler can warn when a new state lacks a case; other values give a null QString.
 */
#include "core/platform/app_lifecycle.h"

namespace vemba {

QString toString(AppLifecycleState state) {
  switch (state) {
    case AppLifecycleState::detached: return QStringLiteral("AppLifecycleState.detached");
    case AppLifecycleState::resumed: return QStringLiteral("AppLifecycleState.resumed");
    case AppLifecycleState::inactive: return QStringLiteral("AppLifecycleState.inactive");
    case AppLifecycleState::hidden: return QStringLiteral("AppLifecycleState.hidden");
    case AppLifecycleState::paused: return QStringLiteral("AppLifecycleState.paused");
  }
  return {};
}

}  // namespace vemba
