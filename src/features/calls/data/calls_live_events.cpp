#include "core/async/fire_and_log.h"
#include "core/container/container.h"
#include "core/network/live_routes.h"
#include "core/utils/debug_log.h"
#include "features/calls/presentation/calls_notifier.h"

namespace vemba {
namespace {

// A pushed call goes into the list and into that call's own entry, where those exist; neither is made
// for it. A record without an id matches no call and is dropped.
void applyCallUpdated(Container& c, const AppEvent& event) {
  const PhoneCall call = PhoneCall::fromEvent(event.data);
  if (call.id.isEmpty()) {
    debugLog(QStringLiteral("call.updated not read: the call has no id"));
    return;
  }
  if (c.exists(callsProvider)) c.read(callsProvider.notifier())->upsert(call);
  if (c.exists(callProvider(call.id))) c.read(callProvider(call.id).notifier())->apply(call);
}

// After a full resync the list loads again, after the conversations' own fetches.
void refreshCallsAfterResync(Container& c) {
  if (c.exists(callsProvider)) fireAndLog(c.read(callsProvider.notifier())->refresh(), QStringLiteral("[events] calls refresh"));
}

void addCallsRoutes(LiveRoutes& routes) {
  routes.add(LiveRoute{.type = QStringLiteral("call.updated"), .apply = applyCallUpdated});
  routes.add(ResyncStep{.rank = 55, .when = ResyncStep::When::onlyOnResync, .run = refreshCallsAfterResync});
}

const LiveRegistration callsRegistration(addCallsRoutes);

}  // namespace
}  // namespace vemba
