/*
 * Answers task list, task read and cancel requests from tasks held in memory, and records the
 * test's changes as numbered event frames. Both serveOn overloads pass requests to handle(), which
 * picks the answer and its delay. updateTask and addStep change the stored state first, then call
 * send(). The registered handlers capture `this`, so this object must outlive their use.
 */
#include "support/workspace_backend.h"

#include <QUrl>
#include <QUrlQuery>

#include "core/utils/json_helpers.h"
#include "support/fake_backend.h"
#include "support/fake_http_client.h"

namespace vemba {

namespace {

const QString kTasks = QStringLiteral("/v1/workspace/tasks");

Json errorBody(int status) {
  return Json{{"error", {{"code", "not_found"}, {"message", status == 404 ? "Not found" : "Failed"}}}};
}

}  // namespace

// The pointer leads into tasks_, so use it before putTask next changes the list.
Json* WorkspaceBackend::task(const QString& id) {
  for (Json& t : tasks_)
    if (readString(t, "id") == id) return &t;
  return nullptr;
}

// The id is read before the task is moved away. Putting an id again replaces its steps, and task()
// then finds the newer entry.
void WorkspaceBackend::putTask(Json task, QList<Json> steps) {
  steps_.insert(readString(task, "id"), std::move(steps));
  tasks_.prepend(std::move(task));
}

void WorkspaceBackend::updateTask(const QString& id, const Json& changes) {
  Json* t = task(id);
  if (!t) return;
  // Top-level fields are replaced whole: a nested object in `changes` is not merged with the old
  // one.
  for (auto it = changes.begin(); it != changes.end(); ++it) (*t)[it.key()] = it.value();
  send("workspace.updated", readString(*t, "conversationId"), Json{{"task", *t}});
}

void WorkspaceBackend::addStep(const QString& id, const Json& step) {
  Json* t = task(id);
  if (!t) return;
  steps_[id].append(step);
  send("workspace.step", readString(*t, "conversationId"), Json{{"taskId", id.toStdString()}, {"step", step}});
}

void WorkspaceBackend::send(const char* type, const QString& conversationId, Json data) {
  // Raised before use, so the first frame has seq 1; all conversations share the count.
  const Json event{{"seq", ++seq_}, {"type", type}, {"conversationId", conversationId.toStdString()}, {"data", data}};
  frames_.append(QByteArray::fromStdString(event.dump()));
  if (stream_) stream_->pushEvent(frames_.last());
}

WorkspaceBackend::Answer WorkspaceBackend::handle(const QByteArray& method, const QString& path,
                                                  const QString& conversationId) {
  if (method == "GET" && path == kTasks) {
    ++listReads_;
    // This 404 still counts as a list read and is held like a good answer.
    if (missing_.contains(conversationId)) return {404, errorBody(404), hold_};
    Json list = Json::array();
    for (const Json& t : tasks_)
      if (readString(t, "conversationId") == conversationId) list.push_back(t);
    return {200, Json{{"tasks", list}}, hold_};
  }
  if (!path.startsWith(kTasks + u'/')) return {404, errorBody(404)};
  // Split before decoding, so an escaped slash stays in the id: "a%2Fb/cancel" gives "a%2Fb" and
  // "cancel", then the id "a/b".
  const QStringList parts = path.mid(kTasks.size() + 1).split(u'/');
  const QString id = QUrl::fromPercentEncoding(parts.first().toUtf8());
  Json* t = task(id);
  if (!t) return {404, errorBody(404)};
  if (method == "GET" && parts.size() == 1) {
    ++taskReads_;
    Json steps = Json::array();
    for (const Json& s : steps_.value(id)) steps.push_back(s);
    return {200, Json{{"task", *t}, {"steps", steps}}, hold_};
  }
  if (method == "POST" && parts.size() == 2 && parts[1] == QLatin1String("cancel")) {
    // Noted before the failure check, so cancels() lists refused attempts too; a refusal leaves
    // the task unchanged.
    cancels_ << id;
    if (cancelFailure_) return {*cancelFailure_, errorBody(*cancelFailure_)};
    (*t)["status"] = "cancelled";
    (*t)["endedAt"] = "2025-06-11T08:10:00Z";
    return {200, Json{{"task", *t}}};
  }
  return {404, errorBody(404)};
}

void WorkspaceBackend::serveOn(FakeHttpClient& http) {
  for (const char* method : {"GET", "POST"}) {
    auto handler = [this, method = QByteArray(method)](const HttpRequest& r) {
      const Answer a = handle(method, r.url.path(QUrl::FullyEncoded),
                              QUrlQuery(r.url).queryItemValue(QStringLiteral("conversationId"), QUrl::FullyDecoded));
      return FakeHttpClient::Reply::json(a.body, a.status).delay(a.hold);
    };
    http.on(QByteArray(method), kTasks, handler);
    http.on(QByteArray(method), kTasks + QStringLiteral("/*"), handler);
  }
}

void WorkspaceBackend::serveOn(FakeBackend& backend) {
  // Pushes go to the FakeBackend served last, which must outlive later updateTask and addStep
  // calls.
  stream_ = &backend;
  for (const char* method : {"GET", "POST"}) {
    auto handler = [this, method = QByteArray(method)](const BackendRequest& r) {
      const Answer a = handle(method, r.encodedPath,
                              r.query.queryItemValue(QStringLiteral("conversationId"), QUrl::FullyDecoded));
      BackendReply reply = BackendReply::json(a.body, a.status);
      reply.headDelay(a.hold);
      return reply;
    };
    backend.on(QByteArray(method), kTasks, handler);
    backend.on(QByteArray(method), kTasks + QStringLiteral("/*"), handler);
  }
}

}  // namespace vemba
