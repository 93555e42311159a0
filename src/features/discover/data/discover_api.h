#pragma once

#include <QList>
#include <QString>

#include <memory>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "core/network/api_client.h"
#include "core/network/api_providers.h"
#include "features/discover/domain/discover_feed.h"

namespace vemba {

// The discover endpoints under /v1/discover. Failures of the API client reach the caller unchanged.
class DiscoverApi {
public:
  explicit DiscoverApi(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

  // "/v1/discover/saved/" + the id as one percent-encoded segment.
  static QString savedPath(const QString& id);

  QCoro::Task<DiscoverFeed> feed() const;
  QCoro::Task<> save(QString id) const;
  QCoro::Task<> unsave(QString id) const;
  QCoro::Task<> report(QList<DiscoverEvent> events) const;

private:
  std::shared_ptr<ApiClient> api_;
};

// Usage events go out one request each, never awaited; a failure is only a debug line.
class DiscoverReporter {
public:
  explicit DiscoverReporter(std::shared_ptr<DiscoverApi> api) : api_(std::move(api)) {}
  void report(DiscoverEvent event) const;

private:
  std::shared_ptr<DiscoverApi> api_;
};

extern const Provider<std::shared_ptr<DiscoverApi>> discoverApiProvider;
extern const Provider<std::shared_ptr<DiscoverReporter>> discoverReporterProvider;

}  // namespace vemba
