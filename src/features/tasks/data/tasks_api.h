#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

#include <QCoro/QCoroTask>

#include "core/async/abort.h"
#include "core/container/container.h"
#include "core/network/api_client.h"
#include "core/utils/json.h"
#include "features/tasks/domain/browser_task.h"

namespace vemba {

// What the user does in the assistant's browser while it is theirs: one POST ".../input" body, tagged
// by "kind".
class TaskInput {
public:
  // A point as fractions of the frame's width and height (kept within 0 to 1).
  static TaskInput tap(double x, double y);
  // A scroll in page pixels (each kept within -4000 to 4000).
  static TaskInput scroll(double dx, double dy);
  // Text typed as entered.
  static TaskInput type(const QString& text);
  // The Enter key.
  static TaskInput enter();
  static TaskInput back();

  const Json& body() const { return body_; }

private:
  explicit TaskInput(Json body) : body_(std::move(body)) {}
  Json body_;
};

// The browser tasks' endpoints under "/v1/tasks". Failures are the ApiClient's (ApiException,
// NetworkException); a reply whose "task" is no object fails with the JSON helpers' format error. Task
// ids go into the path as one percent-encoded segment; an empty id, "." or "..", which would name
// another path, fails with an AppException before anything is sent.
class TasksApi {
public:
  // Extra fields of a sign-in task, in order ("Mobile number" = "9876543210").
  using Details = QList<std::pair<QString, QString>>;

  explicit TasksApi(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}
  // A copy whose calls end at once when the signal fires.
  TasksApi withAbort(AbortSignal abort) const;

  // The conversation's newest task, or none (also for a reply without an "items" list).
  QCoro::Task<std::optional<BrowserTask>> latest(QString conversationId) const;
  // The task with its steps, in the order given.
  QCoro::Task<TaskSnapshot> get(QString taskId) const;
  // Starts a sign-in-only task (the only kind the app starts; the server starts the others).
  QCoro::Task<BrowserTask> start(QString goal, std::optional<QString> startUrl, Details details,
                                 std::optional<Json> login) const;
  QCoro::Task<> cancel(QString taskId) const;
  // Gives the browser back to the assistant after the user had it.
  QCoro::Task<> handback(QString taskId) const;
  QCoro::Task<> input(QString taskId, TaskInput event) const;
  // The sign-in method the user chose ("phone", "email", "google", "apple", "password"), with the
  // number when given.
  QCoro::Task<> signIn(QString taskId, QString method, std::optional<QString> phone) const;
  // A tap on the page while the assistant still has it (a human check), as fractions 0 to 1.
  QCoro::Task<> tap(QString taskId, double x, double y) const;

  // "/v1/tasks/" and the id as one segment.
  static QString path(const QString& taskId);
  // The body of `start`, keys in the server's order; "startUrl" is null without an address.
  static Json startBody(const QString& goal, const std::optional<QString>& startUrl, const Details& details,
                        const std::optional<Json>& login);

private:
  std::shared_ptr<ApiClient> api_;
};

extern const Provider<std::shared_ptr<TasksApi>> tasksApiProvider;

}  // namespace vemba
