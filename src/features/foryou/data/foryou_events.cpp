#include "features/foryou/data/foryou_events.h"

#include "core/async/fire_and_log.h"
#include "core/network/live_routes.h"
#include "features/foryou/presentation/foryou_notifier.h"

namespace vemba::foryou_events {

void updated(Container& c) {
  if (c.exists(forYouProvider))
    fireAndLog(c.read(forYouProvider.notifier())->refresh(), QStringLiteral("[events] for you refresh"));
}

void invites(Container& c) {
  if (c.exists(meetingInvitesProvider)) c.invalidate(meetingInvitesProvider);
  if (!c.exists(forYouProvider)) return;
  const AsyncValue<ForYouDeck> deck = c.read(forYouProvider);
  if (deck.hasValue() && deck.value()->pills) updated(c);
}

}  // namespace vemba::foryou_events

namespace vemba {
namespace {

// After a reconnect the deck is fetched again, after the conversations' own fetches.
void addForYouRoutes(LiveRoutes& routes) {
  routes.add(LiveRoute{.type = QStringLiteral("foryou.updated"),
                       .apply = [](Container& c, const AppEvent&) { foryou_events::updated(c); }});
  routes.add(LiveRoute{.type = QStringLiteral("foryou.invites"),
                       .apply = [](Container& c, const AppEvent&) { foryou_events::invites(c); }});
  routes.add(ResyncStep{.rank = 70, .run = foryou_events::updated});
}

const LiveRegistration forYouRegistration(addForYouRoutes);

}  // namespace
}  // namespace vemba
