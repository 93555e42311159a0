/*
 * Keeps card views in rank order and looks up the first that accepts a card.
 */
#include "features/conversations/presentation/widgets/card_views.h"

#include <algorithm>

namespace vemba {

void CardViewInput::resolve(CardChoice choice, std::optional<QString> answer) const {
  if (callbacks.resolve) callbacks.resolve(message, choice, std::move(answer));
}

void CardViews::add(CardView view) {
  // Same rank: the earlier registration first.
  auto at = std::upper_bound(views_.begin(), views_.end(), view.rank,
                             [](int rank, const CardView& v) { return rank < v.rank; });
  views_.insert(at, std::move(view));
}

const CardView* CardViews::find(const MessageCard& card, const std::optional<QString>& pageAddress) const {
  // The pointer returned aims into the vector, so it holds only until the next add.
  for (const CardView& view : views_)
    if (view.takes && view.takes(card, pageAddress)) return &view;
  return nullptr;
}

CardViews& CardViews::registered() {
  // Built on first call, so a registration running during program load finds it ready.
  static CardViews views;
  return views;
}

}  // namespace vemba
