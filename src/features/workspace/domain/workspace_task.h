#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/utils/json.h"

namespace vemba {

class EventData;

// Longer work the assistant runs on the server for a conversation, reporting numbered, narrated steps.

// "queued", "running", "waiting_user", "done", "failed", "cancelled", "interrupted"; anything else reads
// as running.
enum class WorkspaceStatus { queued, running, waitingUser, done, failed, cancelled, interrupted };

QString wireValue(WorkspaceStatus status);
WorkspaceStatus parseWorkspaceStatus(const QString& text);

struct WorkspaceTask {
  QString id;
  WorkspaceStatus status = WorkspaceStatus::running;
  QString conversationId;
  QString goal;
  std::optional<QString> outcome;
  int steps = 0;  // the steps the server counted
  std::optional<QString> narration;
  std::optional<QDateTime> startedAt;
  std::optional<QDateTime> endedAt;
  QStringList outMediaIds;

  // Queued, running or waiting for the user, and not ended.
  bool isLive() const;
  // Unless both start times are known and this one started before `held`.
  bool newerThan(const WorkspaceTask& held) const;

  static WorkspaceTask fromJson(const Json& json);
  // The same from a live event's data, read in place.
  static WorkspaceTask fromEvent(const EventData& data);
  bool operator==(const WorkspaceTask&) const = default;
};

struct WorkspaceStep {
  int step = 0;
  QString narration;
  QString status;  // kept as the server wrote it
  std::optional<QDateTime> at;

  static WorkspaceStep fromJson(const Json& json);
  static WorkspaceStep fromEvent(const EventData& data);
  bool operator==(const WorkspaceStep&) const = default;
};

struct WorkspaceSnapshot {
  WorkspaceTask task;
  QList<WorkspaceStep> steps;  // ascending by number
  std::optional<QString> narration;

  // The narration, else "Getting ready…" while queued, else "Working on it…".
  QString headline() const;
  // The largest of the task's count, the steps held and the last held step's number.
  int stepCount() const;
  // "Waiting for you" and "Step N", joined with " · "; empty when neither applies.
  QString caption() const;

  // The narration is the newest non-blank one of the steps, else the task's.
  static WorkspaceSnapshot fetched(const WorkspaceTask& task, const QList<WorkspaceStep>& steps);
  // A task with no steps, with its own narration.
  static WorkspaceSnapshot of(const WorkspaceTask& task);
  WorkspaceSnapshot withTask(const WorkspaceTask& next) const;
  WorkspaceSnapshot withStep(const WorkspaceStep& step) const;

  bool operator==(const WorkspaceSnapshot&) const = default;
};

}  // namespace vemba
