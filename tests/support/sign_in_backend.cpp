/*
 * Plays a server that runs sign-in tasks, driven by the clock and by the requests it gets. A task
 * started by POST walks through the script in stages_; it has no timer, and handle() brings it up
 * to date before answering any request. A task added by putTask() keeps a record of its own
 * instead, which addStep() and updateTask() change while sending an event frame. Both serveOn()
 * overloads route into handle(), which also notes what was asked so that a test can check it.
 */
#include "support/sign_in_backend.h"

#include <QUrl>

#include "core/async/clock.h"
#include "core/utils/json_helpers.h"
#include "support/fake_backend.h"
#include "support/fake_http_client.h"

namespace vemba {

namespace {

std::string str(const QString& s) { return s.toStdString(); }

// Broken JSON gives a discarded value instead of an exception, so the request still reaches
// handle().
Json parsedBody(const QByteArray& body) {
  if (body.isEmpty()) return Json::object();
  return Json::parse(body.toStdString(), nullptr, false);
}

}  // namespace

SignInBackend::Answer SignInBackend::error(int status) {
  return {status, Json{{"error", {{"code", "scripted"}, {"message", "Scripted failure."}, {"requestId", "r1"}}}}};
}

void SignInBackend::addSession(const QString& id, const QString& site, const QDateTime& savedAt) {
  sessions_.push_back(Json{{"id", str(id)}, {"site", str(site)}, {"store", "vemba"}, {"savedAt", str(iso(savedAt))}});
}

QStringList SignInBackend::sessionIds() const {
  QStringList ids;
  for (const Json& s : sessions_) ids << readString(s, "id");
  return ids;
}

// Takes the task's number counted from 1; one out of range gives an empty string. A final status
// wins over the record, and the record over the stage. Nothing is advanced here, so after the
// clock moves the answer changes only once a request has been handled.
QString SignInBackend::taskStatus(int task) const {
  if (task < 1 || task > tasks_.size()) return {};
  const Task& t = tasks_[task - 1];
  if (t.finalStatus) return *t.finalStatus;
  if (t.record) return readString(*t.record, "status", QStringLiteral("running"));
  return stages_.isEmpty() ? QStringLiteral("running") : stages_[t.stage].status;
}

QList<SignInBackend::Received> SignInBackend::received(const QByteArray& method, const QString& action) const {
  QList<Received> out;
  for (const Received& r : received_)
    if (r.method == method && r.action == action) out.append(r);
  return out;
}

// Such a task counts towards kMaxTasks and the numbering of ids: with one put here first, the next
// one started by POST is "task-2".
void SignInBackend::putTask(const QString& conversationId, Json task, QList<Json> steps) {
  Task t;
  t.id = readString(task, "id");
  t.conversationId = conversationId;
  t.record = std::move(task);
  t.steps = std::move(steps);
  tasks_.append(t);
}

// Works only on tasks from putTask(); an unknown id or a staged task is ignored. A step with a
// number already present replaces the old one in place, and a frame is sent in either case.
void SignInBackend::addStep(const QString& taskId, const Json& step) {
  Task* task = taskById(taskId);
  if (!task || !task->record) return;
  const int number = readInt(step, "step");
  bool replaced = false;
  for (Json& s : task->steps)
    if (readInt(s, "step") == number) {
      s = step;
      replaced = true;
    }
  if (!replaced) task->steps.append(step);
  // The task id is added to a copy, so the stored step stays as it was given.
  Json data = step;
  data["taskId"] = str(taskId);
  send("task.step", *task, data);
}

// Merges top-level members only: a nested object in the changes replaces the old one whole. The
// frame carries the full record, not just the changes.
void SignInBackend::updateTask(const QString& taskId, const Json& changes) {
  Task* task = taskById(taskId);
  if (!task || !task->record) return;
  for (auto it = changes.begin(); it != changes.end(); ++it) (*task->record)[it.key()] = it.value();
  send("task.updated", *task, Json{{"taskId", str(taskId)}, {"task", *task->record}});
}

void SignInBackend::send(const char* type, const Task& task, Json data) {
  const QByteArray frame = QByteArray::fromStdString(
      Json{{"seq", ++seq_}, {"type", type}, {"conversationId", str(task.conversationId)}, {"data", std::move(data)}}.dump());
  // Kept even when no stream is attached, which is the case when only a FakeHttpClient is served.
  // Numbers in seq go up by one for each frame, pushed or not.
  frames_.append(frame);
  if (stream_) stream_->pushEvent(frame);
}

// The pointer leads into tasks_, so it must not be used after another task is appended.
SignInBackend::Task* SignInBackend::taskById(const QString& id) {
  for (Task& t : tasks_)
    if (t.id == id) return &t;
  return nullptr;
}

// Catches up on all stages that are due, however late the request comes. With waits of 2 s and
// then 3 s, a task started at :00 and first asked about at :06 enters stage 1 as of :02 and stage
// 2 as of :05. Each stage is dated from when it was due, not from the request, so rare polling
// does not stretch the script.
void SignInBackend::advance(Task& task) {
  if (task.record) return;
  const QDateTime now = Clock::current().now();
  while (!task.finalStatus && task.stage + 1 < stages_.size()) {
    const SignInStage& current = stages_[task.stage];
    QDateTime from = task.stageStart;
    if (current.cardId) {
      // A stage with a card holds the task until the card is answered, and the next wait counts
      // from the later of the stage's start and the answer. If stage 1 began at :02 and its card
      // was answered at :04, a 3 s wait ends at :07. Answers are keyed by card id alone, so one
      // answer counts for each task at a stage naming that card.
      if (!answeredAt_.contains(*current.cardId)) return;
      from = std::max(from, answeredAt_.value(*current.cardId));
    }
    const QDateTime begins = from.addMSecs(stages_[task.stage + 1].after.count());
    if (now < begins) return;
    ++task.stage;
    task.stageStart = begins;
    if (const auto& site = stages_[task.stage].savesSession)
      addSession(QStringLiteral("saved-") + QString::number(++saved_), *site, begins);
  }
}

// For a task with its own record, a final status is laid over the reply and the record itself is
// not changed. For a staged task, the number of steps is the index of its current stage, so it
// starts at 0.
Json SignInBackend::taskJson(const Task& task) const {
  if (task.record) {
    Json t = *task.record;
    if (task.finalStatus) t["status"] = str(*task.finalStatus);
    return t;
  }
  Json t{{"id", str(task.id)}, {"goal", "sign in"}, {"keepSignIn", true}, {"steps", task.stage}};
  if (!task.conversationId.isEmpty()) t["conversationId"] = str(task.conversationId);
  if (startUrl_) t["startUrl"] = str(*startUrl_);
  const SignInStage stage = stages_.isEmpty() ? SignInStage() : stages_[task.stage];
  t["status"] = str(task.finalStatus.value_or(stage.status));
  if (stage.outcome) t["outcome"] = str(*stage.outcome);
  if (stage.error) t["error"] = str(*stage.error);
  // A card is pending only while it can still be answered: it disappears once answered or once the
  // task has a final status, even if the stage has not moved on yet.
  if (stage.cardId && !task.finalStatus && !answeredAt_.contains(*stage.cardId)) {
    Json pending{{"cardId", str(*stage.cardId)}};
    if (stage.kind) pending["kind"] = str(*stage.kind);
    if (stage.secret) pending["secret"] = str(*stage.secret);
    if (stage.question) pending["question"] = str(*stage.question);
    t["pending"] = pending;
  }
  return t;
}

Json SignInBackend::stepsJson(const Task& task) const {
  Json steps = Json::array();
  if (task.record) {
    for (const Json& s : task.steps) steps.push_back(s);
    return steps;
  }
  // Steps are numbered by stage, so a stage without narration leaves a gap: with stages 0 and 2
  // narrated, a task at stage 2 lists steps 1 and 3.
  for (int i = 0; i <= task.stage && i < stages_.size(); ++i)
    if (stages_[i].narration) steps.push_back(Json{{"step", i + 1}, {"narration", str(*stages_[i].narration)}});
  return steps;
}

SignInBackend::Answer SignInBackend::handle(const QByteArray& method, const QString& path, const QUrlQuery& query,
                                            const Json& body) {
  // Comes before any branch, so that replies, cancels and saved sessions all see the state as of
  // now. A card answered by this request can move a task only at the next one.
  for (Task& t : tasks_) advance(t);
  const QString tasks = QStringLiteral("/v1/tasks");
  if (method == "POST" && path == tasks) {
    // Noted before the checks, so refused starts are in the list too.
    starts_.append(body);
    if (startFailure_) return error(*startFailure_);
    if (tasks_.size() >= kMaxTasks) return error(429);
    Task t;
    t.id = QStringLiteral("task-") + QString::number(tasks_.size() + 1);
    if (conversation_) t.conversationId = QStringLiteral("conv-") + QString::number(tasks_.size() + 1);
    t.stageStart = Clock::current().now();
    tasks_.append(t);
    return {200, Json{{"task", taskJson(t)}}};
  }
  const QDateTime now = Clock::current().now();
  if (method == "GET" && path == tasks) {
    const QString conversation = query.queryItemValue(QStringLiteral("conversationId"), QUrl::FullyDecoded);
    received_.append(Received{method, QString(), QStringLiteral("list"), conversation, Json(), now});
    if (missing_.contains(conversation)) return {404, error(404).body, hold_};
    // Walks backwards to give only the newest task of the conversation, as a list of one.
    for (qsizetype i = tasks_.size() - 1; i >= 0; --i)
      if (tasks_[i].conversationId == conversation)
        return {200, Json{{"items", Json::array({taskJson(tasks_[i])})}}, hold_};
    return {200, Json{{"items", Json::array()}}, hold_};
  }
  if (path.startsWith(tasks + u'/')) {
    // Each segment as the app encoded it.
    const QStringList parts = path.mid(tasks.size() + 1).split(u'/');
    // Only the id is decoded, and after the split, so an encoded slash in it does not cut it in
    // two.
    const QString id = QUrl::fromPercentEncoding(parts.first().toUtf8());
    const QString action = parts.size() > 1 ? parts[1] : QString();
    Task* task = taskById(id);
    received_.append(Received{method, id, action, task ? task->conversationId : QString(), body, now});
    if (!task) return error(404);
    if (method == "GET" && parts.size() == 1) {
      const Json record = taskJson(*task);
      return {200, Json{{"task", asList_.contains(id) ? Json::array({record}) : record}, {"steps", stepsJson(*task)}}, hold_};
    }
    // Comes before all the actions, so a scripted failure leaves the task untouched and out of
    // cancels_ and signIns_. The attempt is still in received_.
    if (method == "POST" && taskPostFailure_) {
      Answer failed = error(*taskPostFailure_);
      failed.hold = inputHold_;
      return failed;
    }
    if (method == "POST" && action == QLatin1String("cancel")) {
      cancels_ << task->id;
      const QString status = taskStatus(int(task - tasks_.data()) + 1);
      // A task that has already ended keeps its status, yet the cancel is noted and answered with
      // 200 all the same.
      if (status != QLatin1String("done") && status != QLatin1String("failed") && status != QLatin1String("cancelled"))
        task->finalStatus = QStringLiteral("cancelled");
      return {200, Json::object()};
    }
    if (method == "POST" && action == QLatin1String("sign-in")) {
      signIns_.append(Json{{"task", str(task->id)}, {"body", body}});
      return {200, Json::object()};
    }
    // These are accepted without moving the task; only the clock and card answers do that. Any
    // other action falls through to the 404 at the end.
    for (const char* taken : {"handback", "input", "tap"})
      if (method == "POST" && action == QLatin1String(taken)) return {200, Json::object(), inputHold_};
  }
  if (method == "POST" && path.startsWith(QLatin1String("/v1/cards/"))) {
    const QString card = path.mid(10);
    answers_.append(Json{{"card", str(card)}, {"body", body}});
    // With answerFailures_ at 2, the first two answers fail and the third is taken. A failed one
    // is in answers_ but sets no answer time, so the task goes on waiting.
    if (answerFailure_ && answerFailures_ > 0) {
      --answerFailures_;
      return error(*answerFailure_);
    }
    answeredAt_.insert(card, Clock::current().now());
    return {200, Json{{"message", {{"id", str(card)}, {"conversationId", "conv-1"}, {"role", "assistant"}, {"text", ""}}}}};
  }
  if (path == QLatin1String("/v1/browser/sessions") && method == "GET") {
    ++sessionReads_;
    Json items = Json::array();
    for (const Json& s : sessions_) items.push_back(s);
    return {200, Json{{"enabled", savingEnabled_}, {"items", items}}};
  }
  if (path.startsWith(QLatin1String("/v1/browser/sessions/")) && method == "DELETE") {
    if (deleteFailure_) return error(*deleteFailure_);
    const QString id = QUrl::fromPercentEncoding(path.mid(21).toUtf8());
    for (qsizetype i = 0; i < sessions_.size(); ++i)
      if (readString(sessions_[i], "id") == id) {
        sessions_.removeAt(i);
        return {204, Json()};
      }
    return error(404);
  }
  return error(404);
}

// Read once, when serveOn() runs, so stages, cards and sessions must be set up before that. A
// session added later under an id not listed here gets no DELETE route.
QStringList SignInBackend::paths() const {
  QStringList out{QStringLiteral("/v1/tasks"), QStringLiteral("/v1/browser/sessions")};
  for (const SignInStage& s : stages_)
    if (s.cardId) out << QStringLiteral("/v1/cards/") + *s.cardId;
  for (const QString& card : cards_) out << QStringLiteral("/v1/cards/") + card;
  // Sessions saved by stages do not exist yet at this point, so their ids are listed ahead: enough
  // for one saved session per task.
  for (int i = 1; i <= kMaxTasks; ++i) out << QStringLiteral("/v1/browser/sessions/saved-") + QString::number(i);
  for (const Json& s : sessions_) out << QStringLiteral("/v1/browser/sessions/") + readString(s, "id");
  return out;
}

namespace {

BackendReply backendReply(const SignInBackend::Answer& a) {
  BackendReply reply = a.body.is_null() ? BackendReply::status(a.status) : BackendReply::json(a.body, a.status);
  reply.headDelay(a.hold);
  return reply;
}

FakeHttpClient::Reply clientReply(const SignInBackend::Answer& a) {
  FakeHttpClient::Reply reply =
      a.body.is_null() ? FakeHttpClient::Reply::status(a.status) : FakeHttpClient::Reply::json(a.body, a.status);
  reply.delay(a.hold);
  return reply;
}

const QString kTaskPaths = QStringLiteral("/v1/tasks/*");

}  // namespace

void SignInBackend::serveOn(FakeBackend& backend) {
  // Frames go to this backend from now on, so it must not be destroyed while steps or updates are
  // still being sent.
  stream_ = &backend;
  for (const QString& path : paths())
    for (const char* method : {"GET", "POST", "DELETE"})
      backend.on(QByteArray(method), path, [this, method = QByteArray(method), path](const BackendRequest& r) {
        return backendReply(handle(method, path, r.query, parsedBody(r.body)));
      });
  // Task ids are not known in advance, so these routes use a wildcard and pass on the request's
  // own encoded path, where the fixed routes above pass the path they were registered with.
  for (const char* method : {"GET", "POST"})
    backend.on(QByteArray(method), kTaskPaths, [this, method = QByteArray(method)](const BackendRequest& r) {
      return backendReply(handle(method, r.encodedPath, r.query, parsedBody(r.body)));
    });
}

// Leaves stream_ alone: a client served here gets replies but no pushed frames.
void SignInBackend::serveOn(FakeHttpClient& http) {
  for (const QString& path : paths())
    for (const char* method : {"GET", "POST", "DELETE"})
      http.on(QByteArray(method), path, [this, method = QByteArray(method), path](const HttpRequest& r) {
        return clientReply(handle(method, path, QUrlQuery(r.url), parsedBody(r.body)));
      });
  for (const char* method : {"GET", "POST"})
    http.on(QByteArray(method), kTaskPaths, [this, method = QByteArray(method)](const HttpRequest& r) {
      return clientReply(handle(method, r.url.path(QUrl::FullyEncoded), QUrlQuery(r.url), parsedBody(r.body)));
    });
}

}  // namespace vemba
