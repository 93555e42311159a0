/*
 * Turns "notify" events into notices on noticeProvider, through a route registered as the program
 * loads.
 */
#include "core/network/notice_events.h"

#include "core/container/container.h"
#include "core/network/events_providers.h"
#include "core/network/live_routes.h"

namespace vemba {

void addNoticeRoutes(LiveRoutes& routes) {
  routes.add(LiveRoute{.type = QStringLiteral("notify"), .apply = [](Container& c, const AppEvent& event) {
                         c.read(noticeProvider.notifier())
                             ->setState(AppNotice::make(event.data.string("title"), event.data.string("body")));
                       }});
}

namespace {
// Its constructor runs addNoticeRoutes on the shared routes; registering the same type there twice
// would throw during static initialisation.
const LiveRegistration noticeRegistration(addNoticeRoutes);
}  // namespace

}  // namespace vemba
