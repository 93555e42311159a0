/*
 * Turns the workspace task requests into domain objects: it builds the path, awaits the JSON reply
 * and hands its members to the fromJson parsers. Nothing is caught or cached here, so errors reach
 * whoever awaits the task.
 */
#include "features/workspace/data/workspace_api.h"

#include <QUrl>

#include "core/network/api_providers.h"
#include "core/network/app_exception.h"
#include "core/utils/json_helpers.h"

namespace vemba {

namespace {

const QString kTasks = QStringLiteral("/v1/workspace/tasks");

// Returns a reference into the reply, valid only as long as the reply is. The null for a missing
// member is static so that its reference stays valid too.
const Json& member(const Json& reply, const char* key) {
  static const Json missing;
  return reply.is_object() && reply.contains(key) ? reply[key] : missing;
}

}  // namespace

// Percent-encoding turns "a/b" into "a%2Fb" but leaves dots alone, so "." and ".." would still act
// as path steps and are refused, as is an empty id.
QString WorkspaceApi::path(const QString& taskId) {
  if (taskId.isEmpty() || taskId == QLatin1String(".") || taskId == QLatin1String(".."))
    throw AppException(QStringLiteral("That task isn't there any more."));
  return kTasks + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(taskId));
}

// The list is not sorted here: its first entry counts as the newest.
QCoro::Task<std::optional<WorkspaceTask>> WorkspaceApi::latest(QString conversationId) const {
  // The local copy keeps the client alive while the coroutine is suspended, even if this object
  // goes away.
  auto api = api_;
  const ApiQuery query{{QStringLiteral("conversationId"), conversationId}};
  const Json reply = co_await api->getJson(kTasks, query);
  const QList<Json> tasks = asJsonList(member(reply, "tasks"));
  if (tasks.isEmpty()) co_return std::nullopt;
  co_return WorkspaceTask::fromJson(tasks.first());
}

QCoro::Task<WorkspaceSnapshot> WorkspaceApi::get(QString taskId) const {
  auto api = api_;
  const Json reply = co_await api->getJson(path(taskId));
  const WorkspaceTask task = WorkspaceTask::fromJson(asJson(member(reply, "task")));
  QList<WorkspaceStep> steps;
  for (const Json& step : asJsonList(member(reply, "steps"))) steps.append(WorkspaceStep::fromJson(step));
  co_return WorkspaceSnapshot::fetched(task, steps);
}

QCoro::Task<WorkspaceTask> WorkspaceApi::cancel(QString taskId) const {
  auto api = api_;
  const QString at = path(taskId) + QStringLiteral("/cancel");
  const Json empty = Json::object();
  const Json reply = co_await api->postJson(at, empty);
  co_return WorkspaceTask::fromJson(asJson(member(reply, "task")));
}

const Provider<std::shared_ptr<WorkspaceApi>> workspaceApiProvider = Provider<std::shared_ptr<WorkspaceApi>>(
    "workspaceApiProvider", [](Ref& ref) { return std::make_shared<WorkspaceApi>(ref.watch(apiClientProvider)); });

}  // namespace vemba
