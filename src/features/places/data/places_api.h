#pragma once

#include <QList>
#include <QString>

#include <memory>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "core/network/api_client.h"
#include "features/places/domain/place.h"

namespace vemba {

// The saved places under "/v1/places". Failures of the API client reach the caller; only reads repeat.
class PlacesApi {
public:
  explicit PlacesApi(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

  // "/v1/places/" + the id as one percent-encoded segment. "." and ".." would name another path, so
  // they are refused (FormatError).
  static QString path(const QString& id);
  // The reply read as a place; FormatError "The server sent a place without an id." otherwise.
  static Place placeFrom(const Json& reply);

  // The listed places that read as places, in the reply's order.
  QCoro::Task<QList<Place>> list() const;
  QCoro::Task<Place> add(PlaceDraft draft) const;
  // The whole draft, not only what changed.
  QCoro::Task<Place> update(QString id, PlaceDraft draft) const;
  QCoro::Task<> remove(QString id) const;

private:
  std::shared_ptr<ApiClient> api_;
};

extern const Provider<std::shared_ptr<PlacesApi>> placesApiProvider;

}  // namespace vemba
