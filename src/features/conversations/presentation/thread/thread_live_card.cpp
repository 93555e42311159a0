/*
 * Keeps the card maker in a function-local static, so registrations run during static
 * initialisation find it ready.
 */
#include "features/conversations/presentation/thread/thread_live_card.h"

namespace vemba {

ThreadLiveCardMaker& threadLiveCardMaker() {
  static ThreadLiveCardMaker maker = nullptr;
  return maker;
}

}  // namespace vemba
#include "moc_thread_live_card.cpp"
