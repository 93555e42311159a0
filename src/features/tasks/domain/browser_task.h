#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

#include "core/utils/json.h"
#include "features/tasks/domain/payment_request.h"

namespace vemba {

// The records of a browser task: a job the assistant runs on the server in a remote browser of its own
// (signing in to a site, shopping, booking, looking something up), with its numbered steps. Read
// leniently: a missing or mistyped member takes its default, nothing fails, nothing is trimmed.

// Where a task stands, as the server says it.
enum class TaskStatus { queued, running, waitingUser, waitingApproval, done, failed, cancelled, interrupted };

// "queued", "running", "waiting_user", "waiting_approval", "done", "failed", "cancelled", "interrupted".
QString wireValue(TaskStatus status);
// The value of exactly that wire text (case counts); anything else, and none, reads as running.
TaskStatus parseTaskStatus(const QString& text);

// A browser run as the user sees it. `stopping` is never read from a task: the run on screen sets it
// while a stop the user asked for is on its way.
enum class BrowseState { working, waiting, stopping, done, failed, noReply, stopped };

// "Working", "Waiting for you", "Stopping", "Done", "Failed", "No reply", "Stopped".
QString browseStateLabel(BrowseState state);

// One task as GET "/v1/tasks", GET "/v1/tasks/{id}", POST "/v1/tasks" and "task.updated" give it.
struct BrowserTask {
  QString id;
  std::optional<QString> conversationId;
  QString goal;
  std::optional<QString> startUrl;
  // Only the JSON boolean true.
  bool keepSignIn = false;
  TaskStatus status = TaskStatus::running;
  // Among others "payment_handover", "no_answer" and the sign-in outcomes.
  std::optional<QString> outcome;
  // The server's count of steps taken.
  int steps = 0;
  std::chrono::milliseconds elapsed{0};  // "elapsedMs"
  std::optional<QString> finalUrl;
  // From "result", only when it is an object.
  std::optional<QString> summary;
  std::optional<QString> amount;
  std::optional<PaymentRequest> payment;
  std::optional<QString> error;
  // From "pending", only when it is an object: the question card the task waits on.
  std::optional<QString> question;
  std::optional<QString> cardId;
  std::optional<QString> pendingKind;  // "secret" (a code or password), "approval" (yes or no), ...
  std::optional<QString> secret;
  // The epoch (UTC) when missing or unreadable.
  QDateTime createdAt;

  // queued, running -> working; both waits -> waiting; done -> done; cancelled, interrupted -> stopped;
  // failed -> noReply when the outcome is "no_answer", else failed.
  BrowseState state() const;
  // Handed over at a payment: the outcome says so or the task carries a payment.
  bool atPayment() const;

  static BrowserTask fromJson(const Json& json);
  // Every field counts, so a change of any of them (the amount a run's ending shows too) is published.
  bool operator==(const BrowserTask&) const = default;
};

// The server's sense of "the same task": id, goal, status, outcome, steps, elapsed, finalUrl, summary,
// payment, error, cardId, pendingKind and secret; conversationId, startUrl, keepSignIn, amount, question
// and createdAt take no part.
bool sameTask(const BrowserTask& a, const BrowserTask& b);

// One browser action of a task.
struct TaskStep {
  int step = 0;  // its number within the task
  std::optional<QString> action;
  // The element acted on; its label stands in straight double quotes and may hold " = " and the value typed.
  std::optional<QString> target;
  std::optional<QString> detail;
  std::optional<QString> outcome;
  std::optional<QString> error;  // not empty when the step failed
  std::optional<QString> url;
  std::optional<QString> frameId;  // the screenshot taken at the step
  std::optional<QDateTime> at;
  std::optional<QString> narration;  // the server's own sentence

  static TaskStep fromJson(const Json& json);
  bool operator==(const TaskStep&) const = default;
};

// The server's sense of "the same step": step, action, target, error, url, frameId and narration;
// detail, outcome and at take no part.
bool sameStep(const TaskStep& a, const TaskStep& b);

// A task with its steps, kept unique by number and ascending by the task state.
struct TaskSnapshot {
  BrowserTask task;
  QList<TaskStep> steps;

  // The newest step (from the end of the list) with a non-empty frame id, or none.
  std::optional<TaskStep> lastFramed() const;
  // The larger of the task's own count and the highest step number.
  int stepsTaken() const;

  bool operator==(const TaskSnapshot&) const = default;
};

// sameTask of the tasks and sameStep of the steps, element by element in order.
bool sameSnapshot(const TaskSnapshot& a, const TaskSnapshot& b);

}  // namespace vemba
