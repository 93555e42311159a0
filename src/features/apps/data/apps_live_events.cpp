#include "core/network/live_routes.h"
#include "core/utils/json_helpers.h"
#include "features/apps/presentation/app_events.h"

namespace vemba {
namespace {

// An app's record and the account list come as events; after a full resync both lists load again,
// after the conversations' own fetches and before the deck's.
void addAppsRoutes(LiveRoutes& routes) {
  routes.add(LiveRoute{.type = QStringLiteral("app.updated"),
                       .apply = [](Container& c, const AppEvent& event) { applyAppUpdated(c, event.data.json()); }});
  routes.add(LiveRoute{.type = QStringLiteral("accounts.updated"), .apply = [](Container& c, const AppEvent& event) {
                         applyAccountsUpdated(c, itemsOf(event.data.json()));
                       }});
  routes.add(ResyncStep{.rank = 50, .when = ResyncStep::When::onlyOnResync, .run = refreshAppsAfterResync});
  routes.add(ResyncStep{.rank = 51, .when = ResyncStep::When::onlyOnResync, .run = refreshAccountsAfterResync});
}

const LiveRegistration appsRegistration(addAppsRoutes);

}  // namespace
}  // namespace vemba
