/*
 * Live events become actions on the provider container: one path starts a deck refresh without
 * waiting for it, the other invalidates the invite count and reuses the first path for decks with
 * pills.
 */
#include "features/foryou/data/foryou_events.h"

#include "core/async/fire_and_log.h"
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
