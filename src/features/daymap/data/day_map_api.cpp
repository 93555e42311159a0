/*
 * Fetches one day's schedule over the API client and parses the reply into a DayMap.
 */
#include "features/daymap/data/day_map_api.h"

#include "core/network/api_providers.h"

namespace vemba {

DayMapApi DayMapApi::withAbort(AbortSignal abort) const {
  return DayMapApi(std::make_shared<ApiClient>(api_->withAbort(std::move(abort))));
}

QCoro::Task<DayMap> DayMapApi::day(QDate date) const {
  // The coroutine's own reference keeps the client alive across the wait, even if this object is
  // destroyed before the reply arrives.
  std::shared_ptr<ApiClient> api = api_;
  const QString text = isoDate(date);
  ApiQuery query{{QStringLiteral("date"), text}};
  const Json reply = co_await api->getJson(QStringLiteral("/v1/daymap"), query);
  co_return DayMap::fromJson(reply, text);
}

const Provider<std::shared_ptr<DayMapApi>> dayMapApiProvider = Provider<std::shared_ptr<DayMapApi>>(
    "dayMapApiProvider", [](Ref& ref) { return std::make_shared<DayMapApi>(ref.watch(apiClientProvider)); });

}  // namespace vemba
