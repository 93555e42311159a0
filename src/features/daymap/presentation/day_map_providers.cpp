/*
 * Supplies the day map with today's date, the date being shown and the loaded day for a given
 * date. The shown date starts from today's provider, while each loaded day depends on the user id
 * and the API.
 */
#include "features/daymap/presentation/day_map_providers.h"

#include "core/async/clock.h"
#include "features/auth/domain/auth_providers.h"

namespace vemba {

const Provider<QDate> dayMapTodayProvider =
    Provider<QDate>("dayMapTodayProvider", [](Ref&) { return Clock::current().now().date(); }).autoDispose();

const StateProvider<QDate> dayMapDateProvider =
    StateProvider<QDate>("dayMapDateProvider", [](Ref& ref) { return ref.watch(dayMapTodayProvider); }).autoDispose();

const FamilyOf<AsyncProvider<DayMap>, QDate> dayMapProvider =
    AsyncProvider<DayMap>::family<QDate>(
        "dayMapProvider",
        [](Ref& ref, const QDate& date) -> QCoro::Task<DayMap> {
          const std::optional<QString> uid = ref.watch(currentUidProvider);
          std::shared_ptr<DayMapApi> base = ref.watch(dayMapApiProvider);
          // Without a user nothing is requested: the result is a default DayMap, with no items and
          // calendarConnected true.
          if (!uid) co_return DayMap();
          const DayMapApi api = base->withAbort(ref.abortSignal());
          QCoro::Task<DayMap> fetching = api.day(date);
          co_return co_await std::move(fetching);
        })
        .autoDispose();

}  // namespace vemba
