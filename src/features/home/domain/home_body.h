#pragma once

#include <optional>

#include "features/conversations/domain/message.h"

namespace vemba {

// What home shows between its top bar and the composer.
enum class HomeBody { callQuestion, idle, firstRun, starting, failed };

struct HomeFacts {
  // The delivery of the first message of the chat being started, none when nothing is being started.
  std::optional<Delivery> starting;
  bool callMode = false;
  // Whether any app is connected; none while the app list has no value yet.
  std::optional<bool> hasConnectedApp;
  // A channel card (connect offer, call summary) is among the For You cards on show.
  bool channelCardShown = false;
};

// First run only once the app list is known to hold no connected app and no channel card invites one.
bool homeFirstRun(std::optional<bool> hasConnectedApp, bool channelCardShown);
HomeBody chooseHomeBody(const HomeFacts& facts);
// The composer takes text unless a start is still on its way.
inline bool homeComposerEnabled(const HomeFacts& facts) {
  return !facts.starting || *facts.starting == Delivery::failed;
}

}  // namespace vemba
