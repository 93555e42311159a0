#pragma once

#include <QString>

#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "core/network/api_client.h"
#include "features/workspace/domain/workspace_task.h"

namespace vemba {

// The workspace tasks' endpoints under "/v1/workspace/tasks". Failures are the ApiClient's; an id that
// would name another path fails before anything is sent.
class WorkspaceApi {
public:
  explicit WorkspaceApi(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

  // The conversation's newest task, or none.
  QCoro::Task<std::optional<WorkspaceTask>> latest(QString conversationId) const;
  // The task with its steps; a reply without a "task" object fails.
  QCoro::Task<WorkspaceSnapshot> get(QString taskId) const;
  // The task as the server holds it after the request.
  QCoro::Task<WorkspaceTask> cancel(QString taskId) const;

  static QString path(const QString& taskId);

private:
  std::shared_ptr<ApiClient> api_;
};

extern const Provider<std::shared_ptr<WorkspaceApi>> workspaceApiProvider;

}  // namespace vemba
