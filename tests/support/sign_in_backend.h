#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <chrono>
#include <optional>

#include "core/utils/json.h"

namespace vemba {

class FakeBackend;
class FakeHttpClient;

// One stage of a scripted sign-in task. A stage begins `after` the previous one began, or after the
// previous one's question was answered; reading the task moves it on by the current clock (virtual time
// under a FakeClock).
struct SignInStage {
  std::chrono::milliseconds after{0};
  QString status = QStringLiteral("running");
  std::optional<QString> narration;
  // A pending question; later stages wait for its answer.
  std::optional<QString> cardId;
  std::optional<QString> kind;  // "secret", "approval", ...
  std::optional<QString> secret;
  std::optional<QString> question;
  std::optional<QString> outcome;
  std::optional<QString> error;
  // The site whose sign-in the browser saves when this stage begins.
  std::optional<QString> savesSession;
};

// The browser tasks and sign-in part of a back-end, served on a FakeBackend (real loopback transport) or
// a FakeHttpClient: tasks (create, newest of a conversation, one task with its steps, cancel, hand back,
// input, tap, sign-in method), the question cards' answers and the saved sign-ins (list, delete).
// Every task started follows the script; tasks are "task-1", "task-2", ... in conversations "conv-1",
// ... . Tasks the server started itself are put in their conversation by the test, which then moves them
// on (steps, updates), each change also written as the live frame the server would send. Serve it once
// scripted: the cards and sessions known then get their routes.
class SignInBackend {
public:
  static constexpr int kMaxTasks = 6;

  void serveOn(FakeBackend& backend);
  void serveOn(FakeHttpClient& http);

  // A task the server runs in a conversation (`task` holds its "id"), served as given with its steps.
  void putTask(const QString& conversationId, Json task, QList<Json> steps = {});
  // Adds or replaces a step of a put task (by its "step" number) and sends its "task.step" frame.
  void addStep(const QString& taskId, const Json& step);
  // Changes fields of a put task and sends its "task.updated" frame with the whole task.
  void updateTask(const QString& taskId, const Json& changes);
  // GET /v1/tasks for the conversation answers 404.
  void missingConversation(const QString& conversationId) { missing_ << conversationId; }
  // GET /v1/tasks/{id} answers the task's "task" as a list.
  void taskAsList(const QString& taskId) { asList_ << taskId; }
  // POSTs to a task's own paths (cancel, hand back, input, tap, sign-in) answer this status.
  void failTaskPosts(int status) { taskPostFailure_ = status; }
  // Answers to what the user does on the page (tap, input, hand back) wait this long before their head.
  void holdInputs(std::chrono::milliseconds delay) { inputHold_ = delay; }
  // Task reads wait this long before their head: virtual time on a FakeHttpClient, real on a FakeBackend.
  void holdReads(std::chrono::milliseconds delay) { hold_ = delay; }

  // One request to the tasks' paths, when it arrived (Clock::current()). `action` is "" for a task's
  // own path and "list" for GET /v1/tasks.
  struct Received {
    QByteArray method;
    QString task;
    QString action;
    QString conversationId;
    Json body;
    QDateTime at;
  };
  QList<Received> received() const { return received_; }
  QList<Received> received(const QByteArray& method, const QString& action) const;
  // The live frames sent, in order: whole events as the stream carries them.
  QList<QByteArray> frames() const { return frames_; }

  void script(QList<SignInStage> stages) { stages_ = std::move(stages); }
  // Tasks start at this address (their "startUrl").
  void startAt(const QString& url) { startUrl_ = url; }
  // Tasks are created without a conversation.
  void withoutConversation() { conversation_ = false; }
  // POST /v1/tasks answers this status with an error body.
  void failStarts(int status) { startFailure_ = status; }
  // The next `times` answers to question cards fail with this status.
  void failAnswers(int status, int times = 1) {
    answerFailure_ = status;
    answerFailures_ = times;
  }
  void failDeletes(int status) { deleteFailure_ = status; }
  void addSession(const QString& id, const QString& site, const QDateTime& savedAt);
  void setSavingEnabled(bool enabled) { savingEnabled_ = enabled; }
  // Question cards of the chat (not of the script) whose answers this back-end takes.
  void takeCards(const QStringList& ids) { cards_ += ids; }

  // What the app sent, in order.
  QList<Json> starts() const { return starts_; }
  // {"card": id, "body": ...} per answer.
  QList<Json> answers() const { return answers_; }
  QStringList cancels() const { return cancels_; }
  // {"task": id, "body": ...} per sign-in method request.
  QList<Json> signIns() const { return signIns_; }
  QStringList sessionIds() const;
  int sessionReads() const { return sessionReads_; }
  QString taskStatus(int task) const;

  struct Answer {
    int status = 200;
    Json body;
    std::chrono::milliseconds hold{0};
  };
  Answer handle(const QByteArray& method, const QString& path, const QUrlQuery& query, const Json& body);

private:
  struct Task {
    QString id;
    QString conversationId;
    int stage = 0;
    QDateTime stageStart;
    std::optional<QString> finalStatus;  // cancelled on request
    // A put task: its record and steps as given (no script).
    std::optional<Json> record;
    QList<Json> steps;
  };
  void advance(Task& task);
  Json taskJson(const Task& task) const;
  Json stepsJson(const Task& task) const;
  Task* taskById(const QString& id);
  static Answer error(int status);
  QStringList paths() const;
  void send(const char* type, const Task& task, Json data);

  QList<SignInStage> stages_;
  QStringList cards_;
  QList<Task> tasks_;
  QMap<QString, QDateTime> answeredAt_;
  QList<Json> sessions_;
  bool savingEnabled_ = true;
  bool conversation_ = true;
  std::optional<QString> startUrl_;
  std::optional<int> startFailure_;
  std::optional<int> answerFailure_;
  int answerFailures_ = 0;
  std::optional<int> deleteFailure_;
  QList<Json> starts_;
  QList<Json> answers_;
  QStringList cancels_;
  QList<Json> signIns_;
  int sessionReads_ = 0;
  int saved_ = 0;
  QStringList missing_;
  QStringList asList_;
  std::chrono::milliseconds hold_{0};
  std::chrono::milliseconds inputHold_{0};
  std::optional<int> taskPostFailure_;
  QList<Received> received_;
  QList<QByteArray> frames_;
  int seq_ = 0;
  FakeBackend* stream_ = nullptr;
};

}  // namespace vemba
