#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "features/conversations/presentation/widgets/action_card_view.h"

namespace vemba {

// What a card's view is built from (values: the view's actions keep a copy).
struct CardViewInput {
  Message message;
  MessageCard card;
  bool busy = false;
  CardCallbacks callbacks;
  // The page the assistant's browser shows (CardCallbacks::pageAddress).
  std::optional<QString> pageAddress;

  // The thread's resolve for this card's message (nothing without one).
  void resolve(CardChoice choice, std::optional<QString> answer = std::nullopt) const;
};

// The view of the cards a feature owns. A card gets the view of the first entry, by rank, whose
// `takes` accepts it; a card no entry takes gets the generic card.
struct CardView {
  int rank = 0;
  ActionCardView::Form form = ActionCardView::Form::generic;
  std::function<bool(const MessageCard& card, const std::optional<QString>& pageAddress)> takes;
  std::function<QWidget*(const CardViewInput& input)> build;
};

// The view of an information card's rows (the JSON objects as the server sent them); nullptr draws none.
using CardRowsView = std::function<QWidget*(const QList<Json>& rows)>;

// The card views of this build. Features add theirs from their own folder through a CardViewRegistration.
class CardViews {
public:
  void add(CardView view);
  // The view for a card, or nullptr for the generic card.
  const CardView* find(const MessageCard& card, const std::optional<QString>& pageAddress) const;

  // The owner of the row records draws an information card's rows; without it the card shows its title.
  void setRows(CardRowsView rows) { rows_ = std::move(rows); }
  QWidget* buildRows(const QList<Json>& rows) const { return rows_ ? rows_(rows) : nullptr; }

  static CardViews& registered();

private:
  std::vector<CardView> views_;  // by rank
  CardRowsView rows_;
};

// A feature's registration, made once as the program loads: a namespace-scope
// `const CardViewRegistration cardViews([](CardViews& views) { ... });` in the feature's own .cpp.
struct CardViewRegistration {
  explicit CardViewRegistration(void (*add)(CardViews&)) { add(CardViews::registered()); }
};

}  // namespace vemba
