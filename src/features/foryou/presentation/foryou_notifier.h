#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "core/async/clock.h"
#include "features/auth/domain/auth_providers.h"
#include "features/foryou/data/foryou_api.h"
#include "features/foryou/data/foryou_cache.h"
#include "features/foryou/domain/foryou_deck.h"

namespace vemba {

// The For You deck of the signed-in user: the copy kept on this machine first, the server's deck a
// moment later. Card actions and dismissals edit it optimistically and undo the edit on failure.
// Every step that waits checks afterwards that the same build and the same user still hold
// (stillFor): a reply for the previous user never lands in the next user's deck.
class ForYouNotifier : public AsyncNotifier<ForYouDeck> {
public:
  QCoro::Task<ForYouDeck> build() override;

  // Fetches the deck again; a failure is published only when no deck is held. Never throws.
  QCoro::Task<> refresh();
  // Posts the card's action and applies its outcome to the deck; none when the reply says nothing.
  // ForYouGone for a card the server no longer has, ForYouDropped when the user or build changed.
  QCoro::Task<std::optional<ForYouOutcome>> act(ForYouCard card, ForYouAction action, bool without = false);
  // Removes the card at once and tells the server; a failure other than 404 puts it back and is raised.
  QCoro::Task<> dismiss(ForYouCard card);
  // Every action with that id leaves every card.
  void dropAction(const QString& actionId);
  // Asks the server to rebuild the deck, then shows the fetched deck as refreshing. Failures are raised.
  QCoro::Task<> regenerate();

private:
  using Token = std::shared_ptr<const int>;

  bool stillFor(const Token& token, const std::optional<QString>& uid);
  QCoro::Task<ForYouDeck> fetch(std::shared_ptr<ForYouApi> api, std::shared_ptr<ForYouCache> cache,
                                std::optional<QString> uid, Token token);
  QCoro::Task<> replaceWithFresh(std::shared_ptr<ForYouApi> api, std::shared_ptr<ForYouCache> cache,
                                 std::optional<QString> uid, Token token);
  // The index of the first card with that id, -1 when there is none or no deck.
  int positionOf(const QString& cardId) const;
  void remove(const QString& cardId);
  void restore(const ForYouCard& card, int position);
  void publish(ForYouDeck deck) { setState(AsyncValue<ForYouDeck>::data(std::move(deck))); }

  std::optional<QString> uid_;
  Token token_;
};

extern const NotifierProvider<ForYouNotifier> forYouProvider;

// The current time as For You judges cards by it; tests replace the function.
extern const Provider<std::function<QDateTime()>> forYouNowProvider;

// Moves on every 30 seconds and when the application is resumed.
class ForYouClock : public Notifier<QDateTime> {
public:
  static constexpr Duration kTick{30000};
  QDateTime build() override;
};
extern const NotifierProvider<ForYouClock> forYouClockProvider;

// The cards views show: those other features place ahead of the deck (foryou_lead_cards.h), then the
// deck's cards (none while there is neither) without spend prompts, expired cards and meetings that are over.
QList<ForYouCard> shownForYouCards(const QList<ForYouCard>& cards, const QDateTime& now);
extern const Provider<std::optional<QList<ForYouCard>>> forYouCardsProvider;

// The slugs of the connected apps whose connected flag is set; none while the app list has no value.
// Connected apps own the list: start-up plugs it in here (appsForYouConnectedOverride).
extern const Provider<std::optional<QStringList>> forYouConnectedAppsProvider;

// Meeting invites waiting: asked only while Google Calendar is connected; 0 otherwise.
extern const AsyncProvider<int> meetingInvitesProvider;

// The remembered place in the home deck, started over for each user.
extern const StateProvider<HomeDeckPlace> homeDeckPlaceProvider;

// The page the For You screen shows.
extern const StateProvider<int> forYouIndexProvider;

}  // namespace vemba
