#pragma once

#include <QList>
#include <QSet>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "core/network/api_client.h"
#include "core/network/api_providers.h"
#include "features/apps/domain/connected_app.h"

namespace vemba {

// Whether the failure is the back-end's 404: the resource does not exist for this user.
bool isNotFound(const std::exception_ptr& error);

struct ConnectStart {
  bool alreadyConnected = false;
  QString url;  // the consent page; empty when none was given
  bool operator==(const ConnectStart&) const = default;
};

// The back-end's apps under /v1/apps; every failure reaches the caller unless said otherwise.
class AppsApi {
public:
  explicit AppsApi(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

  // "/v1/apps/" + the slug as one percent-encoded segment.
  static QString path(const QString& slug);

  QCoro::Task<QList<ConnectedApp>> list() const;
  // The catalogue ids of the waiting lists the user joined.
  QCoro::Task<QSet<QString>> waitlisted() const;
  // Nothing when the back-end does not know the app (404).
  QCoro::Task<std::optional<ConnectedApp>> get(QString slug) const;
  QCoro::Task<ConnectStart> connect(QString slug, bool another = false) const;
  QCoro::Task<> disconnect(QString slug) const;
  QCoro::Task<> joinWaitlist(QString id) const;
  // The server's connector order; none when it has none (404, or no "apps" list).
  QCoro::Task<std::optional<QStringList>> priority() const;
  struct ShortcutEvent {
    QString app;
    QString kind;  // "shown" or "tapped"
    QDateTime since;
  };
  // Sent as a repeatable request; the reply is not read.
  QCoro::Task<> reportShortcuts(QList<ShortcutEvent> events) const;

  static QSet<QString> waitlistedOf(const Json& reply);

private:
  std::shared_ptr<ApiClient> api_;
};

// The user's accounts under /v1/accounts.
class AccountsApi {
public:
  explicit AccountsApi(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

  static QString path(const QString& id);

  // Nothing when the back-end has no accounts endpoint (404).
  QCoro::Task<std::optional<QList<Account>>> list() const;
  QCoro::Task<Account> setGroup(QString id, AccountGroup group) const;
  QCoro::Task<> disconnect(QString id) const;
  QCoro::Task<> useFallback(QString id, QString app, QString use) const;
  QCoro::Task<> stopFallback(QString id, QString app) const;

private:
  std::shared_ptr<ApiClient> api_;
};

extern const Provider<std::shared_ptr<AppsApi>> appsApiProvider;
extern const Provider<std::shared_ptr<AccountsApi>> accountsApiProvider;

}  // namespace vemba
