/*
 * Holds the signed-in user's deck, applies card actions to it and derives the cards to show. A
 * build returns the cached deck at once when there is one and fetches a fresh one behind it. Each
 * build makes a new token; methods that await capture the token and user first, and check both
 * again before touching the state, so a late reply cannot change another session's deck. The
 * providers at the end merge the deck, a ticking clock and the lead cards into one list.
 */
#include "features/foryou/presentation/foryou_notifier.h"

#include <QSet>

#include "core/analytics/analytics_provider.h"
#include "core/analytics/track_product_event.h"
#include "core/async/fire_and_log.h"
#include "core/network/api_exception.h"
#include "core/network/connection_supervisor.h"
#include "core/utils/debug_log.h"
#include "core/utils/kept_items.h"
#include "features/foryou/presentation/foryou_lead_cards.h"

namespace vemba {
namespace {

using Deck = AsyncValue<ForYouDeck>;

// These styles take the card out before the server replies; `act` puts it back if the request
// fails or the outcome keeps the card.
bool removesAtOnce(ForYouActionStyle style) {
  return style == ForYouActionStyle::dismiss || style == ForYouActionStyle::snooze ||
         style == ForYouActionStyle::answer;
}

}  // namespace

QCoro::Task<ForYouDeck> ForYouNotifier::build() {
  // Watching the user id rebuilds the deck when the account changes.
  uid_ = ref().watch(currentUidProvider);
  auto api = ref().watch(forYouApiProvider);
  auto cache = ref().watch(forYouCacheProvider);
  // The pointer's identity is the token, not the 0 it holds. Coroutines keep their own copy, so an
  // old token's address cannot be reused while they still compare it.
  token_ = std::make_shared<const int>(0);
  const std::optional<QString> uid = uid_;
  const Token token = token_;
  // Without a session there is no deck to ask for.
  if (!uid) co_return ForYouDeck();
  if (std::optional<ForYouDeck> kept = cache->read(*uid)) {
    fireAndLog(replaceWithFresh(api, cache, uid, token), QStringLiteral("[foryou] deck not replaced"));
    co_return ForYouDeck(*kept);
  }
  co_return co_await fetch(api, cache, uid, token);
}

// False once a newer build has replaced the token, or when the user has changed but the rebuild
// has not run yet. Callers test their lifetime guard first, since this is itself a member call.
bool ForYouNotifier::stillFor(const Token& token, const std::optional<QString>& uid) {
  if (!mounted() || token != token_) return false;
  return ref().read(currentUidProvider) == uid;
}

QCoro::Task<ForYouDeck> ForYouNotifier::fetch(std::shared_ptr<ForYouApi> api, std::shared_ptr<ForYouCache> cache,
                                              std::optional<QString> uid, Token token) {
  auto alive = lifetime().guard();
  ForYouDeckReply reply = co_await api->deckReply();
  // A reply that arrives after the session changed is not cached, but the deck is still returned;
  // each caller decides whether it may be published.
  if (uid && alive && stillFor(token, uid)) {
    try {
      // The reply's own text is kept when it came as UTF-8 JSON: no copy of the body, no writing it out.
      if (!reply.text.isEmpty())
        co_await cache->writeText(*uid, std::move(reply.text));
      else
        co_await cache->write(*uid, reply.body);
    } catch (const std::exception& error) {
      // A copy that could not be kept costs the next start its instant deck, not this deck.
      debugLog(QStringLiteral("[foryou] deck not kept: ") + QString::fromUtf8(error.what()));
    }
  }
  co_return std::move(reply.deck);
}

QCoro::Task<> ForYouNotifier::replaceWithFresh(std::shared_ptr<ForYouApi> api, std::shared_ptr<ForYouCache> cache,
                                               std::optional<QString> uid, Token token) {
  auto alive = lifetime().guard();
  // Lets `build` return the kept deck before a fresh one is published over it.
  co_await Clock::current().sleep(Duration(0));
  if (!alive || !stillFor(token, uid)) co_return;
  try {
    ForYouDeck fresh = co_await fetch(api, cache, uid, token);
    if (alive && stillFor(token, uid)) publish(std::move(fresh));
  } catch (...) {
    // The kept deck stays on screen.
  }
}

// Does not throw when the fetch fails: the failure either becomes the state or is dropped.
QCoro::Task<> ForYouNotifier::refresh() {
  auto alive = lifetime().guard();
  const Token token = token_;
  const std::optional<QString> uid = uid_;
  auto api = ref().read(forYouApiProvider);
  auto cache = ref().read(forYouCacheProvider);
  std::optional<ForYouDeck> fresh;
  std::exception_ptr failure;
  try {
    fresh = co_await fetch(api, cache, uid, token);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive || !stillFor(token, uid)) co_return;
  // The error is shown only when there is no deck to keep; otherwise the present deck stays.
  if (fresh) {
    publish(std::move(*fresh));
  } else if (!hasState() || !state().hasValue()) {
    setState(Deck::error(failure));
  }
}

// Gives -1 both when no deck is loaded and when the card is not in it.
int ForYouNotifier::positionOf(const QString& cardId) const {
  if (!hasState() || !state().hasValue()) return -1;
  const QList<ForYouCard>& cards = state().value()->cards;
  for (qsizetype i = 0; i < cards.size(); ++i)
    if (cards[i].id == cardId) return static_cast<int>(i);
  return -1;
}

// Does nothing for an absent card, so `act` can call it again after an early removal. The id is
// also retired in the cache, which `restore` reverses.
void ForYouNotifier::remove(const QString& cardId) {
  if (positionOf(cardId) < 0) return;
  if (uid_) fireAndLog(ref().read(forYouCacheProvider)->retire(*uid_, cardId), QStringLiteral("[foryou] retire"));
  ForYouDeck deck = *state().value();
  deck.cards.removeIf([&](const ForYouCard& card) { return card.id == cardId; });
  publish(std::move(deck));
}

// Does nothing if the card is already present, which prevents duplicates. The deck may have
// changed since `position` was taken, so it is clamped: position 4 in a deck of two appends, and
// -1 inserts at the front.
void ForYouNotifier::restore(const ForYouCard& card, int position) {
  if (!hasState() || !state().hasValue() || positionOf(card.id) >= 0) return;
  if (uid_) fireAndLog(ref().read(forYouCacheProvider)->unretire(*uid_, card.id), QStringLiteral("[foryou] unretire"));
  ForYouDeck deck = *state().value();
  deck.cards.insert(std::clamp<qsizetype>(position, 0, deck.cards.size()), card);
  publish(std::move(deck));
}

QCoro::Task<std::optional<ForYouOutcome>> ForYouNotifier::act(ForYouCard card, ForYouAction action, bool without) {
  auto alive = lifetime().guard();
  const Token token = token_;
  const std::optional<QString> uid = uid_;
  // Must be read before the card is removed, or it would be -1 and the card could not be put back.
  const int position = positionOf(card.id);
  auto api = ref().read(forYouApiProvider);
  if (removesAtOnce(action.style)) remove(card.id);
  // A card taken out before the request comes back only when it was in the deck to begin with.
  auto putBack = [this, &card, position] {
    // Harmless when the card never left, because `restore` skips an id that is present.
    if (position >= 0) restore(card, position);
  };
  std::optional<ForYouOutcome> outcome;
  try {
    outcome = co_await api->act(card.id, action.id, without);
  } catch (const ApiException& error) {
    // The session these cards belonged to is over, so the failure is reported as dropped rather
    // than thrown, and the new deck is left alone.
    if (!alive || !stillFor(token, uid)) co_return ForYouDropped{};
    // The server no longer has the card, so it leaves the deck whatever the action's style, and
    // the caller gets the message instead of an exception.
    if (error.statusCode() == 404) {
      remove(card.id);
      co_return ForYouGone{error.message()};
    }
    putBack();
    throw;
  } catch (...) {
    if (!alive || !stillFor(token, uid)) co_return ForYouDropped{};
    putBack();
    throw;
  }
  // Checked again on success, since the user or the build may have changed during the request.
  if (!alive || !stillFor(token, uid)) co_return ForYouDropped{};
  // An answer the server did not take as one (it opens a page, only says something, or gives nothing)
  // leaves its card where it was.
  const bool answerUntaken = action.style == ForYouActionStyle::answer &&
                             (!outcome || std::holds_alternative<ForYouOpen>(*outcome) ||
                              std::holds_alternative<ForYouSaid>(*outcome));
  if (answerUntaken) putBack();
  if (!outcome) co_return std::nullopt;
  if (const auto* answered = std::get_if<ForYouAnswered>(&*outcome)) {
    // Removal comes first because a follow-up card may carry the same id, which `restore` would
    // otherwise refuse. The follow-up takes the old card's place, or the front if the old card was
    // not in the deck.
    remove(card.id);
    if (answered->card) restore(*answered->card, position);
  } else if (std::holds_alternative<ForYouSnoozed>(*outcome) || std::holds_alternative<ForYouDismissed>(*outcome)) {
    // Covers actions whose style did not remove the card up front; for the others it changes
    // nothing.
    remove(card.id);
  } else if (const auto* task = std::get_if<ForYouTask>(&*outcome)) {
    // A task that keeps its card shows it again, even after an answer took it out.
    if (task->stays)
      putBack();
    else
      remove(card.id);
  } else if (std::holds_alternative<ForYouConnect>(*outcome) || std::holds_alternative<ForYouSending>(*outcome)) {
    // The connect sheet and the send countdown both stand on the card.
    putBack();
  }
  co_return outcome;
}

// Removes the card before asking the server, and puts it back and rethrows if the request fails.
QCoro::Task<> ForYouNotifier::dismiss(ForYouCard card) {
  auto alive = lifetime().guard();
  const Token token = token_;
  const std::optional<QString> uid = uid_;
  const int position = positionOf(card.id);
  auto api = ref().read(forYouApiProvider);
  remove(card.id);
  try {
    co_await api->dismiss(card.id);
  } catch (const ApiException& error) {
    // A 404 counts as done: the card is gone on the server as well, so it stays out.
    if (!alive || !stillFor(token, uid) || error.statusCode() == 404) co_return;
    if (position >= 0) restore(card, position);
    throw;
  } catch (...) {
    if (!alive || !stillFor(token, uid)) co_return;
    if (position >= 0) restore(card, position);
    throw;
  }
}

void ForYouNotifier::dropAction(const QString& actionId) {
  if (!hasState() || !state().hasValue()) return;
  // Edits a copy and publishes it once, after the action has been taken off each card that offers
  // it.
  ForYouDeck deck = *state().value();
  for (ForYouCard& card : deck.cards) {
    const bool has = std::any_of(card.actions.begin(), card.actions.end(),
                                 [&](const ForYouAction& a) { return a.id == actionId; });
    if (!has) continue;
    QList<ForYouAction> kept = card.actions;
    kept.removeIf([&](const ForYouAction& a) { return a.id == actionId; });
    card = card.copyWith(std::move(kept));
  }
  publish(std::move(deck));
}

QCoro::Task<> ForYouNotifier::regenerate() {
  auto alive = lifetime().guard();
  const Token token = token_;
  const std::optional<QString> uid = uid_;
  auto api = ref().read(forYouApiProvider);
  auto cache = ref().read(forYouCacheProvider);
  // Fetched before the first await, so tracking needs no `ref()` afterwards.
  auto analytics = ref().read(analyticsProvider);
  co_await api->refresh();
  // Recorded once the server has accepted the request, even if this notifier has since been
  // replaced.
  if (analytics) track(*analytics, QStringLiteral("for_you_refreshed"));
  if (!alive || !stillFor(token, uid)) co_return;
  ForYouDeck deck = co_await fetch(api, cache, uid, token);
  // The fetch suspended again, so the earlier check no longer holds. Unlike `refresh`, errors here
  // reach the caller.
  if (!alive || !stillFor(token, uid)) co_return;
  publish(deck.copyWith(std::nullopt, true));
}

// Leaves out spend prompts, meetings that are over and expired cards. A card expiring exactly at
// `now` is already out; one without an expiry is not limited by time.
QList<ForYouCard> shownForYouCards(const QList<ForYouCard>& cards, const QDateTime& now) {
  return keptItems(cards, [&](const ForYouCard& card) {
    return !SpendPrompts::isPrompts(card) && (!card.expiresAt || *card.expiresAt > now) &&
           MeetingCard::phaseAt(card, now) != MeetingPhase::over;
  });
}

QDateTime ForYouClock::build() {
  const std::function<QDateTime()> now = ref().watch(forYouNowProvider);
  TimerHandle timer = Clock::current().startPeriodic(kTick, [this, now] { setState(now()); });
  std::shared_ptr<Broadcast<AppLifecycleState>::Subscription> resumes;
  try {
    if (auto lifecycle = ref().read(appLifecycleProvider))
      resumes = std::make_shared<Broadcast<AppLifecycleState>::Subscription>(
          lifecycle->changes().listen([this, now](const AppLifecycleState& state) {
            // Updates at once on resume, rather than showing the old time until the next tick.
            if (state == AppLifecycleState::resumed) setState(now());
          }));
  } catch (const std::exception&) {
    // Without lifecycle events the clock moves on its timer alone.
  }
  // Both callbacks capture `this`, so they must be cancelled before the clock goes away.
  ref().onDispose([timer, resumes]() mutable {
    timer.cancel();
    if (resumes) resumes->cancel();
  });
  return now();
}

const NotifierProvider<ForYouNotifier> forYouProvider = NotifierProvider<ForYouNotifier>("forYouProvider");

// Gives a function rather than a time, so each call reads the current clock.
const Provider<std::function<QDateTime()>> forYouNowProvider = Provider<std::function<QDateTime()>>(
    "forYouNowProvider", [](Ref&) { return std::function<QDateTime()>([] { return Clock::current().now(); }); });

const NotifierProvider<ForYouClock> forYouClockProvider = NotifierProvider<ForYouClock>("forYouClockProvider");

const Provider<std::optional<QList<ForYouCard>>> forYouCardsProvider =
    Provider<std::optional<QList<ForYouCard>>>("forYouCardsProvider", [](Ref& ref) -> std::optional<QList<ForYouCard>> {
      const AsyncValue<ForYouDeck> deck = ref.watch(forYouProvider);
      const QDateTime now = ref.watch(forYouClockProvider);
      const QList<ForYouLeadCard> leads = ref.watch(forYouLeadCardsProvider);
      // No value means there is nothing to show yet, which differs from an empty list: a loaded
      // deck with no cards left.
      if (!deck.hasValue() && leads.isEmpty()) return std::nullopt;
      // The expiry and meeting filter applies to the deck alone; lead cards are shown as their
      // sources give them.
      QList<ForYouCard> cards = deck.hasValue() ? shownForYouCards(deck.value()->cards, now) : QList<ForYouCard>();
      if (leads.isEmpty()) return cards;
      // The cards placed ahead of the deck come first; a deck card with the same id gives way to them.
      QSet<QString> ids;
      QList<ForYouCard> shown;
      for (const ForYouLeadCard& lead : leads) {
        ids.insert(lead.card.id);
        shown.append(lead.card);
      }
      // With leads A, B and deck B, C the result is A, B, C, where B is the lead's version.
      for (const ForYouCard& card : std::as_const(cards))
        if (!ids.contains(card.id)) shown.append(card);
      return shown;
    });

const Provider<std::optional<QStringList>> forYouConnectedAppsProvider = Provider<std::optional<QStringList>>(
    "forYouConnectedAppsProvider", [](Ref&) { return std::optional<QStringList>(); });

const AsyncProvider<int> meetingInvitesProvider =
    AsyncProvider<int>("meetingInvitesProvider", [](Ref& ref) -> QCoro::Task<int> {
      // The value is unused; watching it makes the count load again whenever the deck changes.
      ref.watch(forYouProvider);
      const std::optional<QStringList> apps = ref.watch(forYouConnectedAppsProvider);
      auto api = ref.watch(forYouApiProvider);
      // An unknown app list counts as not connected, so no request is made.
      if (!apps || !apps->contains(QStringLiteral("googlecalendar"))) co_return 0;
      co_return co_await api->meetingInvites();
    });

const StateProvider<HomeDeckPlace> homeDeckPlaceProvider =
    StateProvider<HomeDeckPlace>("homeDeckPlaceProvider", [](Ref& ref) {
      // Watched only so that the place starts over when the user changes.
      ref.watch(currentUidProvider);
      return HomeDeckPlace{};
    });

const StateProvider<int> forYouIndexProvider = StateProvider<int>("forYouIndexProvider", [](Ref&) { return 0; });

}  // namespace vemba
