#include "features/signin/data/sign_in_apis.h"

#include <QUrl>

#include "core/utils/json_helpers.h"

namespace vemba {

namespace {

QString segment(const QString& id) { return QString::fromLatin1(QUrl::toPercentEncoding(id)); }

}  // namespace

QString TasksApi::path(const QString& taskId) { return QStringLiteral("/v1/tasks/") + segment(taskId); }

Json TasksApi::startBody(const QString& goal, const QString& startUrl, const Details& details,
                         const std::optional<Json>& login) {
  Json body = Json::object();
  body["goal"] = goal.toStdString();
  body["startUrl"] = startUrl.isEmpty() ? Json() : Json(startUrl.toStdString());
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
  const ApiQuery query{{QStringLiteral("conversationId"), conversationId}, {QStringLiteral("limit"), QStringLiteral("1")}};
  const Json reply = co_await api->getJson(QStringLiteral("/v1/tasks"), query);
  const QList<Json> items = itemsOf(reply);
  if (items.isEmpty()) co_return std::nullopt;
  co_return BrowserTask::fromJson(items.first());
}

QCoro::Task<TaskSnapshot> TasksApi::get(QString taskId) const {
  auto api = api_;
  const Json reply = co_await api->getJson(path(taskId));
  const Json empty = Json::object();
  TaskSnapshot snapshot;
  snapshot.task = BrowserTask::fromJson(asJson(reply.is_object() && reply.contains("task") ? reply["task"] : Json()));
  for (const Json& step : asJsonList(reply.is_object() && reply.contains("steps") ? reply["steps"] : empty))
    snapshot.steps.append(TaskStep::fromJson(step));
  co_return snapshot;
}

QCoro::Task<BrowserTask> TasksApi::start(QString goal, QString startUrl, Details details, std::optional<Json> login) const {
  auto api = api_;
  const Json body = startBody(goal, startUrl, details, login);
  const Json reply = co_await api->postJson(QStringLiteral("/v1/tasks"), body);
  co_return BrowserTask::fromJson(asJson(reply.is_object() && reply.contains("task") ? reply["task"] : Json()));
}

QCoro::Task<> TasksApi::cancel(QString taskId) const {
  auto api = api_;
  co_await api->postJson(path(taskId) + QStringLiteral("/cancel"));
}

QCoro::Task<> TasksApi::signIn(QString taskId, QString method, std::optional<QString> phone) const {
  auto api = api_;
  Json body{{"method", method.toStdString()}};
  if (phone) body["phone"] = phone->toStdString();
  co_await api->postJson(path(taskId) + QStringLiteral("/sign-in"), body);
}

const Provider<std::shared_ptr<TasksApi>> tasksApiProvider = Provider<std::shared_ptr<TasksApi>>(
    "tasksApiProvider", [](Ref& ref) { return std::make_shared<TasksApi>(ref.watch(apiClientProvider)); });

}  // namespace vemba
