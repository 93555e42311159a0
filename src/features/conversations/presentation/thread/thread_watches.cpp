/*
 * Calls registered functions in the order they were added; the shared list is built on first use,
 * so load-time registrations can reach it.
 */
#include "features/conversations/presentation/thread/thread_watches.h"

namespace vemba {

void ThreadWatches::attach(QWidget* screen, Container& container, const QString& conversationId) const {
  for (ThreadWatch watch : watches_) watch(screen, container, conversationId);
}

ThreadWatches& ThreadWatches::registered() {
  static ThreadWatches watches;
  return watches;
}

}  // namespace vemba
