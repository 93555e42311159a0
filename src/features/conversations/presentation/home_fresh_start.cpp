/*
 * Puts home back to its starting state: it clears the chat being started and ends the call mode
 * kept under no conversation id, then raises the counter.
 */
#include "features/conversations/presentation/home_fresh_start.h"

#include "features/calls/presentation/call_mode.h"
#include "features/conversations/presentation/new_chat_notifier.h"

namespace vemba {

void HomeFreshStart::start() {
  // Reading a provider would create it, so a missing one is left alone.
  if (ref().exists(newChatProvider)) ref().read(newChatProvider.notifier())->clear();
  const auto homeCallMode = callModeProvider(std::optional<QString>());
  if (ref().exists(homeCallMode)) ref().read(homeCallMode.notifier())->end();
  // Comes last, so that views reacting to the new number find the old state already cleared.
  setState(state() + 1);
}

const NotifierProvider<HomeFreshStart> homeFreshStartProvider =
    NotifierProvider<HomeFreshStart>("homeFreshStartProvider");

}  // namespace vemba
