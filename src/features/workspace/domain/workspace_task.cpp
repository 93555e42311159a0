#include "features/workspace/domain/workspace_task.h"

#include <algorithm>

#include "core/utils/json_helpers.h"
#include "features/tasks/domain/task_steps.h"

namespace vemba {

namespace {

struct Wire {
  WorkspaceStatus status;
  const char* text;
};

constexpr Wire kWire[] = {
    {WorkspaceStatus::queued, "queued"},       {WorkspaceStatus::running, "running"},
    {WorkspaceStatus::waitingUser, "waiting_user"}, {WorkspaceStatus::done, "done"},
    {WorkspaceStatus::failed, "failed"},       {WorkspaceStatus::cancelled, "cancelled"},
    {WorkspaceStatus::interrupted, "interrupted"},
};

bool blank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

}  // namespace

QString wireValue(WorkspaceStatus status) {
  for (const Wire& w : kWire)
    if (w.status == status) return QString::fromLatin1(w.text);
  return QStringLiteral("running");
}

WorkspaceStatus parseWorkspaceStatus(const QString& text) {
  for (const Wire& w : kWire)
    if (text == QLatin1String(w.text)) return w.status;
  return WorkspaceStatus::running;
}

bool WorkspaceTask::isLive() const {
  const bool open = status == WorkspaceStatus::queued || status == WorkspaceStatus::running ||
                    status == WorkspaceStatus::waitingUser;
  return open && !endedAt;
}

bool WorkspaceTask::newerThan(const WorkspaceTask& held) const {
  return !(startedAt && held.startedAt && *startedAt < *held.startedAt);
}

WorkspaceTask WorkspaceTask::fromJson(const Json& json) {
  WorkspaceTask task;
  if (!json.is_object()) return task;
  task.id = readString(json, "id");
  task.status = parseWorkspaceStatus(readString(json, "status"));
  task.conversationId = readString(json, "conversationId");
  task.goal = readString(json, "goal");
  task.outcome = readStringOrNull(json, "outcome");
  task.steps = readInt(json, "steps");
  task.narration = readStringOrNull(json, "narration");
  task.startedAt = readDateOrNull(json, "startedAt");
  task.endedAt = readDateOrNull(json, "endedAt");
  task.outMediaIds = readStringListOrNull(json, "outMediaIds").value_or(QStringList());
  return task;
}

WorkspaceStep WorkspaceStep::fromJson(const Json& json) {
  WorkspaceStep step;
  if (!json.is_object()) return step;
  step.step = readInt(json, "step");
  step.narration = readString(json, "narration");
  step.status = readString(json, "status");
  step.at = readDateOrNull(json, "at");
  return step;
}

QString WorkspaceSnapshot::headline() const {
  if (!blank(narration)) return narration->trimmed();
  return task.status == WorkspaceStatus::queued ? QStringLiteral("Getting ready…") : QStringLiteral("Working on it…");
}

int WorkspaceSnapshot::stepCount() const {
  int count = std::max(task.steps, static_cast<int>(steps.size()));
  if (!steps.isEmpty()) count = std::max(count, steps.last().step);
  return count;
}

QString WorkspaceSnapshot::caption() const {
  QStringList parts;
  if (task.status == WorkspaceStatus::waitingUser) parts << QStringLiteral("Waiting for you");
  if (stepCount() > 0) parts << QStringLiteral("Step ") + QString::number(stepCount());
  return parts.join(QStringLiteral(" · "));
}

WorkspaceSnapshot WorkspaceSnapshot::fetched(const WorkspaceTask& task, const QList<WorkspaceStep>& steps) {
  WorkspaceSnapshot snapshot{task, mergeSteps(QList<WorkspaceStep>(), steps), task.narration};
  for (auto it = steps.crbegin(); it != steps.crend(); ++it) {
    if (!it->narration.trimmed().isEmpty()) {
      snapshot.narration = it->narration;
      break;
    }
  }
  return snapshot;
}

WorkspaceSnapshot WorkspaceSnapshot::of(const WorkspaceTask& task) { return WorkspaceSnapshot{task, {}, task.narration}; }

WorkspaceSnapshot WorkspaceSnapshot::withTask(const WorkspaceTask& next) const {
  return WorkspaceSnapshot{next, steps, blank(next.narration) ? narration : next.narration};
}

WorkspaceSnapshot WorkspaceSnapshot::withStep(const WorkspaceStep& step) const {
  return WorkspaceSnapshot{task, mergeSteps(steps, QList<WorkspaceStep>{step}),
                           step.narration.trimmed().isEmpty() ? narration : std::optional<QString>(step.narration)};
}

}  // namespace vemba
