// "browser.frame": the newest frame of a conversation, at most one per 500 ms (the dispatcher's
// throttle keeps the newest); events that name no conversation go nowhere.
#include "core/container/container.h"
#include "core/network/live_routes.h"
#include "features/browser/presentation/frame_providers.h"

namespace vemba {

namespace {

void addFrameRoute(LiveRoutes& routes) {
  routes.add(LiveRoute{.type = QStringLiteral("browser.frame"),
                       .apply =
                           [](Container& c, const AppEvent& event) {
                             if (!event.conversationId || event.conversationId->isEmpty()) return;
                             c.read(browserFrameProvider(*event.conversationId).notifier())
                                 ->setState(BrowserFrame::fromEvent(event.data));
                           },
                       .latestPerConversation = true});
}

const LiveRegistration frameRegistration(addFrameRoute);

}  // namespace

}  // namespace vemba
