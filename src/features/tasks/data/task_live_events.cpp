/*
 * Routes the two task events to the notifier of their conversation. Both routes go through
 * toTaskEntry, which finds the entry, and differ in the BrowserTaskNotifier method they hand it.
 */
#include "features/tasks/data/task_live_events.h"

#include "core/container/container.h"
#include "core/network/live_routes.h"
#include "features/tasks/data/browser_task_notifier.h"

namespace vemba {

namespace {

// The envelope's conversation, else the one the data names (as the pulse reads it).
void toTaskEntry(Container& c, const AppEvent& event, void (BrowserTaskNotifier::*apply)(const EventData&)) {
  const std::optional<QString> id = event.conversationId ? event.conversationId : event.data.stringOrNull("conversationId");
  // An envelope id that is present but empty is not replaced by the one in the data, so that event
  // is dropped. The exists test keeps the read below from creating an entry.
  if (!id || id->isEmpty() || !c.exists(browserTaskProvider(*id))) return;
  auto notifier = c.read(browserTaskProvider(*id).notifier());
  ((*notifier).*apply)(event.data);
}

}  // namespace

void addTaskRoutes(LiveRoutes& routes) {
  routes.add(LiveRoute{.type = QStringLiteral("task.updated"), .apply = [](Container& c, const AppEvent& event) {
                         toTaskEntry(c, event, &BrowserTaskNotifier::applyUpdated);
                       }});
  routes.add(LiveRoute{.type = QStringLiteral("task.step"), .apply = [](Container& c, const AppEvent& event) {
                         toTaskEntry(c, event, &BrowserTaskNotifier::applyStep);
                       }});
}

namespace {
const LiveRegistration taskRegistration(addTaskRoutes);
}  // namespace

}  // namespace vemba
