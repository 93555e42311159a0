#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

#include "core/utils/json.h"

namespace vemba {

// The few fields of a browser task that signing in reads. The tasks feature will own the full records;
// until then these readers stand in for them with the same keys and defaults.
enum class TaskStatus { queued, running, waitingUser, waitingApproval, done, failed, cancelled, interrupted };

QString wireValue(TaskStatus status);
// The status of its exact wire text; anything else reads as running.
TaskStatus parseTaskStatus(const QString& text);

struct BrowserTask {
  QString id;
  std::optional<QString> conversationId;
  std::optional<QString> startUrl;
  bool keepSignIn = false;
  TaskStatus status = TaskStatus::running;
  std::optional<QString> outcome;
  int steps = 0;
  std::optional<QString> finalUrl;
  std::optional<QString> error;
  // The pending question, when the task waits for the user.
  std::optional<QString> question;
  std::optional<QString> cardId;
  std::optional<QString> pendingKind;
  std::optional<QString> secret;
  QDateTime createdAt;

  bool operator==(const BrowserTask&) const = default;
  static BrowserTask fromJson(const Json& json);
};

struct TaskStep {
  int step = 0;
  std::optional<QString> url;
  std::optional<QString> narration;
  bool operator==(const TaskStep&) const = default;
  static TaskStep fromJson(const Json& json);
};

struct TaskSnapshot {
  BrowserTask task;
  QList<TaskStep> steps;
  bool operator==(const TaskSnapshot&) const = default;

  // The larger of the task's own count and the highest step number.
  int stepsTaken() const;
};

}  // namespace vemba
