/*
 * Turns the user's choices on a review into the facts to save. Choices are matched to items by id,
 * with the item's index tried first, which is quick as long as both lists keep the same order.
 * approvedFacts lets through only what willKeep accepts; ticking in bulk sets the selected flag
 * and leaves the other conditions to that check.
 */
#include "features/inputs/domain/review_choice.h"

namespace vemba {

// The pointer leads into the given vector and is valid only until that vector changes. A hint that
// is negative, past the end or at another id falls back to a scan from the start.
const ReviewChoice* choiceFor(const ReviewChoices& choices, const QString& id, qsizetype hint) {
  if (hint >= 0 && hint < qsizetype(choices.size()) && choices[std::size_t(hint)].first == id) return &choices[std::size_t(hint)].second;
  for (const auto& [key, choice] : choices)
    if (key == id) return &choice;
  return nullptr;
}

bool willKeep(const ReviewItem& item, const ReviewChoice& choice) {
  // The length is taken after trimming, so " ab " counts as 2 and is refused.
  return choice.selected && choice.text.trimmed().size() >= 3 && (!item.sensitive || choice.approvedSensitive) &&
         (item.certainty == ImportCertainty::confirmed || choice.confirmed) &&
         (!item.conflictsWith || choice.conflict != ConflictChoice::keepExisting);
}

QList<ImportFact> approvedFacts(const QList<ReviewItem>& items, const ReviewChoices& choices) {
  QList<ImportFact> out;
  for (qsizetype i = 0; i < items.size(); ++i) {
    const ReviewItem& item = items[i];
    const ReviewChoice* choice = choiceFor(choices, item.id, i);
    if (!choice || !willKeep(item, *choice)) continue;
    ImportFact fact{choice->text.trimmed(), std::nullopt};
    // With "keep both" the fact is saved too, but without naming a memory to replace.
    if (item.conflictsWith && choice->conflict == ConflictChoice::useImported) fact.replaces = item.conflictsWith->id;
    out.append(fact);
  }
  return out;
}

QList<std::pair<ImportCategory, QList<ReviewItem>>> groupedByCategory(const QList<ReviewItem>& items) {
  QList<std::pair<ImportCategory, QList<ReviewItem>>> out;
  for (ImportCategory category : importCategories()) {
    QList<ReviewItem> group;
    for (const ReviewItem& item : items)
      if (item.category == category) group.append(item);
    if (!group.isEmpty()) out.append({category, group});
  }
  return out;
}

ReviewChoices withNonSensitiveSelected(const QList<ReviewItem>& items, const ReviewChoices& choices) {
  ReviewChoices out;
  out.reserve(std::size_t(items.size()));
  for (qsizetype i = 0; i < items.size(); ++i) {
    const ReviewItem& item = items[i];
    const ReviewChoice* held = choiceFor(choices, item.id, i);
    // The result has one entry per item in item order, so an item's index stays a good hint.
    // Existing edits and answers are carried over.
    ReviewChoice choice = held ? *held : ReviewChoice::freshFor(item);
    if (!item.sensitive && item.certainty == ImportCertainty::confirmed && !item.conflictsWith && !item.duplicateOf)
      choice.selected = true;
    out.emplace_back(item.id, choice);
  }
  return out;
}

}  // namespace vemba
