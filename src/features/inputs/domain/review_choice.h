#pragma once

#include <QList>
#include <QString>

#include <utility>
#include <vector>

#include "features/inputs/domain/memory_import.h"

namespace vemba {

// The user's decision on one proposed fact.
struct ReviewChoice {
  QString text;
  bool selected = false;
  bool approvedSensitive = false;
  bool confirmed = false;
  ConflictChoice conflict = ConflictChoice::keepExisting;

  static ReviewChoice freshFor(const ReviewItem& item) { return ReviewChoice{item.text}; }
  bool operator==(const ReviewChoice&) const = default;
};

// Fact id -> choice, in review order.
using ReviewChoices = std::vector<std::pair<QString, ReviewChoice>>;

// The choice for the fact; `hint` is where it is looked for first (the choices follow the review's
// order, so a fact's index finds its choice at once in a review of thousands).
const ReviewChoice* choiceFor(const ReviewChoices& choices, const QString& id, qsizetype hint = -1);

// Whether the fact is saved as it stands: ticked, long enough, approved when sensitive, confirmed
// when the other assistant was not sure, and not left at "keep existing" when it contradicts.
bool willKeep(const ReviewItem& item, const ReviewChoice& choice);
QList<ImportFact> approvedFacts(const QList<ReviewItem>& items, const ReviewChoices& choices);
QList<std::pair<ImportCategory, QList<ReviewItem>>> groupedByCategory(const QList<ReviewItem>& items);
// Ticks the confirmed, non-sensitive facts that neither contradict nor repeat a memory; never unticks.
ReviewChoices withNonSensitiveSelected(const QList<ReviewItem>& items, const ReviewChoices& choices);

}  // namespace vemba
