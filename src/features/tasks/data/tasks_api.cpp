/*
 * Turns task calls into requests on the ApiClient and its JSON replies into task records. Calls
 * about one task build their address through path, so a bad id fails before the request; start
 * takes its body from startBody, and TaskInput bodies come ready to post. The calls are coroutines
 * that take their arguments by value and copy api_ first, so they keep what they need even if the
 * TasksApi is destroyed while they wait.
 */
#include "features/tasks/data/tasks_api.h"

#include <QUrl>

#include <algorithm>

#include "core/network/api_providers.h"
#include "core/network/app_exception.h"
#include "core/utils/json_helpers.h"

namespace vemba {

namespace {

const QString kTasks = QStringLiteral("/v1/tasks");

BrowserTask taskOf(const Json& reply) {
  // A null value that outlives the call: a reply without a task is handled like one whose task has
  // the wrong type, and fails as a format error.
  static const Json missing;
  return BrowserTask::fromJson(asJson(reply.is_object() && reply.contains("task") ? reply["task"] : missing));
}

}  // namespace

// tap(1.2, -0.1) becomes x 1 and y 0: a point outside the frame lands on its edge instead of being
// refused.
TaskInput TaskInput::tap(double x, double y) {
  return TaskInput(Json{{"kind", "tap"}, {"x", std::clamp(x, 0.0, 1.0)}, {"y", std::clamp(y, 0.0, 1.0)}});
}

TaskInput TaskInput::scroll(double dx, double dy) {
  return TaskInput(
      Json{{"kind", "scroll"}, {"dx", std::clamp(dx, -4000.0, 4000.0)}, {"dy", std::clamp(dy, -4000.0, 4000.0)}});
}

TaskInput TaskInput::type(const QString& text) { return TaskInput(Json{{"kind", "type"}, {"text", text.toStdString()}}); }

TaskInput TaskInput::enter() { return TaskInput(Json{{"kind", "key"}, {"key", "Enter"}}); }

TaskInput TaskInput::back() { return TaskInput(Json{{"kind", "back"}}); }

TasksApi TasksApi::withAbort(AbortSignal abort) const {
  return TasksApi(std::make_shared<ApiClient>(api_->withAbort(std::move(abort))));
}

QString TasksApi::path(const QString& taskId) {
  // Percent-encoding leaves dots alone, and the address would resolve "." and "..".
  if (taskId.isEmpty() || taskId == QLatin1String(".") || taskId == QLatin1String(".."))
    throw AppException(QStringLiteral("That task isn't there any more."));
  // An id such as "a/b" becomes "a%2Fb", so a slash in it cannot add a path segment.
  return kTasks + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(taskId));
}

Json TasksApi::startBody(const QString& goal, const std::optional<QString>& startUrl, const Details& details,
                         const std::optional<Json>& login) {
  Json body = Json::object();
  body["goal"] = goal.toStdString();
  // This key is sent as null when there is no address, while details and login are left out when
  // there are none.
  body["startUrl"] = startUrl && !startUrl->isEmpty() ? Json(startUrl->toStdString()) : Json();
  body["constraints"] =
      "Only log in. Once the account is signed in the job is finished: leave the cart, bookings, orders and the "
      "account's settings as they are, and keep to the existing account rather than making a new one.";
  if (!details.isEmpty()) {
    Json d = Json::object();
    for (const auto& [key, value] : details) d[key.toStdString()] = value.toStdString();
    body["details"] = d;
  }
  body["maxSteps"] = 100;
  body["maxSeconds"] = 300;
  body["keepSignIn"] = true;
  if (login) body["login"] = *login;
  return body;
}

QCoro::Task<std::optional<BrowserTask>> TasksApi::latest(QString conversationId) const {
  auto api = api_;
  // With a limit of 1 the order is the server's: the first item is taken as the newest without
  // comparing dates.
  const ApiQuery query{{QStringLiteral("conversationId"), conversationId}, {QStringLiteral("limit"), QStringLiteral("1")}};
  const Json reply = co_await api->getJson(kTasks, query);
  const QList<Json> items = itemsOf(reply);
  if (items.isEmpty()) co_return std::nullopt;
  co_return BrowserTask::fromJson(items.first());
}

QCoro::Task<TaskSnapshot> TasksApi::get(QString taskId) const {
  auto api = api_;
  const Json reply = co_await api->getJson(path(taskId));
  TaskSnapshot snapshot;
  // Runs before the steps are read, so a reply with no task object fails here and its steps are
  // not looked at.
  snapshot.task = taskOf(reply);
  for (const Json& step : asJsonList(reply.contains("steps") ? reply["steps"] : Json()))
    snapshot.steps.append(TaskStep::fromJson(step));
  co_return snapshot;
}

QCoro::Task<BrowserTask> TasksApi::start(QString goal, std::optional<QString> startUrl, Details details,
                                         std::optional<Json> login) const {
  auto api = api_;
  const Json body = startBody(goal, startUrl, details, login);
  const Json reply = co_await api->postJson(kTasks, body);
  co_return taskOf(reply);
}

QCoro::Task<> TasksApi::cancel(QString taskId) const {
  auto api = api_;
  const QString at = path(taskId) + QStringLiteral("/cancel");
  const Json empty = Json::object();
  co_await api->postJson(at, empty);
}

QCoro::Task<> TasksApi::handback(QString taskId) const {
  auto api = api_;
  const QString at = path(taskId) + QStringLiteral("/handback");
  const Json empty = Json::object();
  co_await api->postJson(at, empty);
}

QCoro::Task<> TasksApi::input(QString taskId, TaskInput event) const {
  auto api = api_;
  const QString at = path(taskId) + QStringLiteral("/input");
  co_await api->postJson(at, event.body());
}

QCoro::Task<> TasksApi::signIn(QString taskId, QString method, std::optional<QString> phone) const {
  auto api = api_;
  const QString at = path(taskId) + QStringLiteral("/sign-in");
  Json body{{"method", method.toStdString()}};
  if (phone) body["phone"] = phone->toStdString();
  co_await api->postJson(at, body);
}

// Posts to "/tap" without a kind, unlike TaskInput::tap, whose body goes to "/input" and is meant
// for the time the user has the browser.
QCoro::Task<> TasksApi::tap(QString taskId, double x, double y) const {
  auto api = api_;
  const QString at = path(taskId) + QStringLiteral("/tap");
  const Json body{{"x", std::clamp(x, 0.0, 1.0)}, {"y", std::clamp(y, 0.0, 1.0)}};
  co_await api->postJson(at, body);
}

// watch ties this to apiClientProvider, so a new client yields a new TasksApi; a caller still
// holding the old pointer keeps the old client.
const Provider<std::shared_ptr<TasksApi>> tasksApiProvider = Provider<std::shared_ptr<TasksApi>>(
    "tasksApiProvider", [](Ref& ref) { return std::make_shared<TasksApi>(ref.watch(apiClientProvider)); });

}  // namespace vemba
