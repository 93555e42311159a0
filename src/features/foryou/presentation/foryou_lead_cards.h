#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "features/foryou/domain/foryou_card.h"

class QWidget;

namespace vemba {

// Cards another feature places ahead of the deck (the calls' open questions), which the server's deck
// does not hold: the feature that makes them also answers and opens them. It registers them from its own
// folder with a namespace-scope ForYouLeadRegistration; For You shows them first wherever the deck shows.
struct ForYouLeadSource {
  // The cards in the order they lead, built from what `ref` watches.
  std::function<QList<ForYouCard>(Ref& ref)> cards;
  // A tap on one of the card's actions, or its dismissal (no action).
  std::function<QCoro::Task<>(QWidget* context, ForYouCard card, std::optional<ForYouAction> action)> answer;
  // The card itself opened.
  std::function<void(QWidget* context, ForYouCard card)> open;

  static std::vector<ForYouLeadSource>& registered();
};

struct ForYouLeadRegistration {
  explicit ForYouLeadRegistration(ForYouLeadSource source) { ForYouLeadSource::registered().push_back(std::move(source)); }
};

// One card ahead of the deck and the registered source (by position) it came from.
struct ForYouLeadCard {
  ForYouCard card;
  int source = 0;
  bool operator==(const ForYouLeadCard&) const = default;
};
extern const Provider<QList<ForYouLeadCard>> forYouLeadCardsProvider;

// The source of a card shown ahead of the deck; null for the deck's own cards.
const ForYouLeadSource* forYouLeadSourceOf(Container& container, const QString& cardId);
// Opens a card placed ahead of the deck through its source; false for the deck's own cards.
bool openForYouLeadCard(QWidget* context, const ForYouCard& card);

}  // namespace vemba
