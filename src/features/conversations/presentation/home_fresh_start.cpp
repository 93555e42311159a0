#include "features/conversations/presentation/home_fresh_start.h"

#include "features/conversations/presentation/new_chat_notifier.h"

namespace vemba {

void HomeFreshStart::start() {
  if (ref().exists(newChatProvider)) ref().read(newChatProvider.notifier())->clear();
  setState(state() + 1);
}

}  // namespace vemba
