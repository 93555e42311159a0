/*
 * Connects two live event types to the notifier of the conversation they concern. Each route works
 * out a conversation id, and toWorkspaceEntry drops the event or passes its data to the given
 * notifier method.
 */
#include "core/container/container.h"
#include "core/network/live_routes.h"
#include "features/workspace/data/workspace_task_notifier.h"

namespace vemba {
namespace {

// Only a conversation whose workspace entry exists hears of its tasks; the row loads the rest.
void toWorkspaceEntry(Container& c, const std::optional<QString>& id, const AppEvent& event,
                      void (WorkspaceTaskNotifier::*apply)(const EventData&)) {
  // The check for an entry must come before the read, since reading a provider creates its entry.
  if (!id || id->isEmpty() || !c.exists(workspaceTaskProvider(*id))) return;
  auto notifier = c.read(workspaceTaskProvider(*id).notifier());
  ((*notifier).*apply)(event.data);
}

void addWorkspaceRoutes(LiveRoutes& routes) {
  routes.add(LiveRoute{.type = QStringLiteral("workspace.updated"), .apply = [](Container& c, const AppEvent& event) {
                         // The event's own conversation id wins; the one inside "task" is used
                         // only when the event has none.
                         const std::optional<QString> id =
                             event.conversationId ? event.conversationId
                                                  : event.data.object("task").stringOrNull("conversationId");
                         toWorkspaceEntry(c, id, event, &WorkspaceTaskNotifier::applyUpdated);
                       }});
  routes.add(LiveRoute{.type = QStringLiteral("workspace.step"), .apply = [](Container& c, const AppEvent& event) {
                         toWorkspaceEntry(c, event.conversationId, event, &WorkspaceTaskNotifier::applyStep);
                       }});
}

// A namespace-scope object, so its constructor receives the routes function during static
// initialisation, with no explicit call.
const LiveRegistration workspaceRegistration(addWorkspaceRoutes);

}  // namespace
}  // namespace vemba
