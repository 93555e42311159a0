#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "core/network/api_providers.h"
#include "features/signin/domain/browser_task.h"

namespace vemba {

// The task calls signing in makes. The tasks feature will own this client (with its other calls);
// until it lands, this one speaks the same paths and bodies.
class TasksApi {
public:
  using Details = QList<std::pair<QString, QString>>;

  explicit TasksApi(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

  // The newest task of the conversation, or none.
  QCoro::Task<std::optional<BrowserTask>> latest(QString conversationId) const;
  QCoro::Task<TaskSnapshot> get(QString taskId) const;
  // Starts a sign-in-only task.
  QCoro::Task<BrowserTask> start(QString goal, QString startUrl, Details details, std::optional<Json> login) const;
  QCoro::Task<> cancel(QString taskId) const;
  // Asks a running task to sign in with a method (and a number, when given).
  QCoro::Task<> signIn(QString taskId, QString method, std::optional<QString> phone) const;

  static QString path(const QString& taskId);
  static Json startBody(const QString& goal, const QString& startUrl, const Details& details,
                        const std::optional<Json>& login);

private:
  std::shared_ptr<ApiClient> api_;
};

extern const Provider<std::shared_ptr<TasksApi>> tasksApiProvider;

}  // namespace vemba
