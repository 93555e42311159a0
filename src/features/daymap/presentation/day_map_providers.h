#pragma once

#include <QDate>

#include "core/container/container.h"
#include "features/daymap/data/day_map_api.h"
#include "features/daymap/domain/day_map.h"

namespace vemba {

// Today's local date, read when a visit of the day map begins and kept while anything watches it: one
// visit keeps its day across midnight, and the next visit starts at the new day.
extern const Provider<QDate> dayMapTodayProvider;
// The date the day map shows: today at first, discarded with the visit. Writes keep the date only.
extern const StateProvider<QDate> dayMapDateProvider;
// One day for the signed-in user, fetched again when the user or the API changes; discarded unwatched.
extern const FamilyOf<AsyncProvider<DayMap>, QDate> dayMapProvider;

}  // namespace vemba
