#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "core/network/api_client.h"
#include "core/network/api_providers.h"
#include "features/connections/domain/connection.h"

namespace vemba {

struct ConnectionList {
  QStringList categories;
  QList<Connection> items;
  bool operator==(const ConnectionList&) const = default;
};

// The back-end's connections under /v1/connections. Failures of the API client reach the caller
// unchanged; nothing here retries or holds state.
class ConnectionsApi {
public:
  explicit ConnectionsApi(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

  // "/v1/connections/" + the id as one percent-encoded segment.
  static QString path(const QString& id);
  static ConnectionList listOf(const Json& reply);

  QCoro::Task<ConnectionList> list() const;
  QCoro::Task<ConnectionDetail> get(QString id) const;
  QCoro::Task<Connection> add(ConnectionDraft draft) const;
  // The draft's keys when given, then `fields` over them.
  QCoro::Task<Connection> update(QString id, std::optional<ConnectionDraft> draft, Json fields = Json::object()) const;
  QCoro::Task<> remove(QString id) const;
  // `from` is merged into `id`; the reply is the surviving connection.
  QCoro::Task<Connection> merge(QString id, QString from) const;
  QCoro::Task<std::optional<ConnectionActivity>> log(QString id, QString request, QString summary) const;
  QCoro::Task<std::optional<ConnectionActivity>> setDismissed(QString activityId) const;
  // Repeatable: the client id lets the server know a repeat. The conversation that takes the request.
  QCoro::Task<QString> ask(QString id, QString text, QString clientId) const;
  QCoro::Task<QStringList> addCategory(QString name) const;
  // The reply object of draft fields (ConnectionDraft::fromParsed).
  QCoro::Task<Json> parse(QString text) const;

private:
  std::shared_ptr<ApiClient> api_;
};

extern const Provider<std::shared_ptr<ConnectionsApi>> connectionsApiProvider;

}  // namespace vemba
