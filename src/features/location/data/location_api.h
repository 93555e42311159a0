#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "core/network/api_client.h"
#include "features/location/domain/geo_point.h"
#include "features/location/domain/live_place.h"

namespace vemba {

// The location endpoints: sharing a fix, and the map search the address search goes through (the only
// way to a map or place search). Failures of the API client reach the caller; a reply that is not a
// JSON object fails with the FormatError of asJson.
class LocationApi {
public:
  explicit LocationApi(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

  // POST "/v1/location" with the point; not repeated. The area the service names, or nothing.
  QCoro::Task<std::optional<LivePlace>> report(GeoPoint point) const;
  // GET "/v1/maps/search": the suggestions in the reply's order, or nothing when search is switched off.
  QCoro::Task<std::optional<QList<PlaceSuggestion>>> search(QString query, std::optional<GeoPoint> near,
                                                            QString session) const;
  // GET "/v1/maps/place/<id>": nothing when the reply has no usable coordinates.
  QCoro::Task<std::optional<PlaceDetails>> details(QString placeId, QString session) const;

  // The query of a search, in its order; coordinates in the shortest text that reads back the same.
  static ApiQuery searchQuery(const QString& query, const std::optional<GeoPoint>& near, const QString& session);

private:
  std::shared_ptr<ApiClient> api_;
};

extern const Provider<std::shared_ptr<LocationApi>> locationApiProvider;

}  // namespace vemba
