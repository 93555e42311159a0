/*
 * Picks what home shows from plain facts: a start outranks call mode, and call mode outranks the
 * choice between first run and idle.
 */
#include "features/home/domain/home_body.h"

namespace vemba {

bool homeFirstRun(std::optional<bool> hasConnectedApp, bool channelCardShown) {
  return hasConnectedApp.has_value() && !*hasConnectedApp && !channelCardShown;
}

HomeBody chooseHomeBody(const HomeFacts& facts) {
  if (facts.starting) return *facts.starting == Delivery::failed ? HomeBody::failed : HomeBody::starting;
  if (facts.callMode) return HomeBody::callQuestion;
  return homeFirstRun(facts.hasConnectedApp, facts.channelCardShown) ? HomeBody::firstRun : HomeBody::idle;
}

}  // namespace vemba
