/*
 * Declares the day map's API access, a thin object around a shared client, and the provider that
 * hands it out.
 */
#pragma once

#include <QDate>

#include <memory>

#include <QCoro/QCoroTask>

#include "core/async/abort.h"
#include "core/container/container.h"
#include "core/network/api_client.h"
#include "features/daymap/domain/day_map.h"

namespace vemba {

class DayMapApi {
public:
  explicit DayMapApi(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}
  // Leaves this object as it is and returns a new one whose client carries the signal.
  DayMapApi withAbort(AbortSignal abort) const;

  // GET /v1/daymap?date=YYYY-MM-DD.
  QCoro::Task<DayMap> day(QDate date) const;

private:
  std::shared_ptr<ApiClient> api_;
};

extern const Provider<std::shared_ptr<DayMapApi>> dayMapApiProvider;

}  // namespace vemba
