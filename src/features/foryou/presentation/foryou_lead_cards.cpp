/*
 * Collects the cards of the registered sources into one list, tagging each with its source's
 * position. Lookups by card id use that position to get back to the source that can open the card.
 */
#include "features/foryou/presentation/foryou_lead_cards.h"

namespace vemba {

std::vector<ForYouLeadSource>& ForYouLeadSource::registered() {
  // A function-local static exists by its first use, so registrations in other translation units
  // can run in any order during static initialization.
  static std::vector<ForYouLeadSource> sources;
  return sources;
}

const Provider<QList<ForYouLeadCard>> forYouLeadCardsProvider =
    Provider<QList<ForYouLeadCard>>("forYouLeadCardsProvider", [](Ref& ref) {
      QList<ForYouLeadCard> leads;
      const std::vector<ForYouLeadSource>& sources = ForYouLeadSource::registered();
      for (int i = 0; i < int(sources.size()); ++i)
        if (sources[size_t(i)].cards)
          for (ForYouCard& card : sources[size_t(i)].cards(ref)) leads.append(ForYouLeadCard{std::move(card), i});
      return leads;
    }).autoDispose();

const ForYouLeadSource* forYouLeadSourceOf(Container& container, const QString& cardId) {
  if (ForYouLeadSource::registered().empty()) return nullptr;
  // The returned pointer refers into the vector, so a later registration could invalidate it.
  for (const ForYouLeadCard& lead : container.read(forYouLeadCardsProvider))
    if (lead.card.id == cardId) return &ForYouLeadSource::registered()[size_t(lead.source)];
  return nullptr;
}

bool openForYouLeadCard(QWidget* context, const ForYouCard& card) {
  Container* container = Container::find(context);
  if (!container) return false;
  const ForYouLeadSource* source = forYouLeadSourceOf(*container, card.id);
  if (!source) return false;
  // A source without an `open` function still counts as having handled the card.
  if (source->open) source->open(context, card);
  return true;
}

}  // namespace vemba
