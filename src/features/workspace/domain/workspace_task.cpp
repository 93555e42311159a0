/*
 * Holds the rules for reading workspace tasks and for the texts shown about them. Fetched JSON and
 * live events go through the same templates, so both give equal values for equal members. A
 * snapshot joins a task, its steps and the latest narration; withTask and withStep return a
 * changed copy and leave the original as it was. A narration that is blank never replaces one
 * already there in these two.
 */
#include "features/workspace/domain/workspace_task.h"

#include <algorithm>

#include "core/network/event_data.h"
#include "core/utils/json_fields.h"
#include "core/utils/json_helpers.h"
#include "features/tasks/domain/task_steps.h"

namespace vemba {

namespace {

struct Wire {
  WorkspaceStatus status;
  const char* text;
};

// One table serves both directions, so a status needs a single entry to be written and read.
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

// The match is exact and case-sensitive. An unknown text reads as running, so such a task counts
// as live until it has an end time.
WorkspaceStatus parseWorkspaceStatus(const QString& text) {
  for (const Wire& w : kWire)
    if (text == QLatin1String(w.text)) return w.status;
  return WorkspaceStatus::running;
}

// An end time outweighs the status: a task still marked "running" but with endedAt set is not
// live.
bool WorkspaceTask::isLive() const {
  const bool open = status == WorkspaceStatus::queued || status == WorkspaceStatus::running ||
                    status == WorkspaceStatus::waitingUser;
  return open && !endedAt;
}

// False only when both start times are known and this one is earlier: 10:00 against a held 10:05.
// Equal or missing times count as newer, so a task without a date can still replace the held one.
bool WorkspaceTask::newerThan(const WorkspaceTask& held) const {
  return !(startedAt && held.startedAt && *startedAt < *held.startedAt);
}

namespace {

// Written once over any source of members (core/utils/json_fields.h): a fetched record or a live event's
// data read in place, both alike.
template <class Fields>
WorkspaceTask taskOf(const Fields& fields) {
  WorkspaceTask task;
  task.id = fields.string("id");
  task.status = parseWorkspaceStatus(fields.string("status"));
  task.conversationId = fields.string("conversationId");
  task.goal = fields.string("goal");
  task.outcome = fields.stringOrNull("outcome");
  task.steps = fields.integer("steps");
  task.narration = fields.stringOrNull("narration");
  task.startedAt = fieldDateOrNull(fields, "startedAt");
  task.endedAt = fieldDateOrNull(fields, "endedAt");
  // A missing list becomes an empty one, so readers need not tell the two apart.
  task.outMediaIds = fields.strings("outMediaIds").value_or(QStringList());
  return task;
}

template <class Fields>
WorkspaceStep stepOf(const Fields& fields) {
  WorkspaceStep step;
  step.step = fields.integer("step");
  step.narration = fields.string("narration");
  step.status = fields.string("status");
  step.at = fieldDateOrNull(fields, "at");
  return step;
}

}  // namespace

// Anything but an object gives a default task instead of an error.
WorkspaceTask WorkspaceTask::fromJson(const Json& json) {
  if (!json.is_object()) return {};
  return taskOf(JsonFields(json));
}

WorkspaceTask WorkspaceTask::fromEvent(const EventData& data) { return taskOf(data); }

WorkspaceStep WorkspaceStep::fromJson(const Json& json) {
  if (!json.is_object()) return {};
  return stepOf(JsonFields(json));
}

WorkspaceStep WorkspaceStep::fromEvent(const EventData& data) { return stepOf(data); }

// The narration is trimmed here, not when stored. Without one, only a queued task reads "Getting
// ready…"; every other status gets the second text.
QString WorkspaceSnapshot::headline() const {
  if (!blank(narration)) return narration->trimmed();
  return task.status == WorkspaceStatus::queued ? QStringLiteral("Getting ready…") : QStringLiteral("Working on it…");
}

// The three sources can disagree, so the largest wins. With task.steps at 2 and three steps held,
// the last numbered 5, the count is 5.
int WorkspaceSnapshot::stepCount() const {
  int count = std::max(task.steps, static_cast<int>(steps.size()));
  if (!steps.isEmpty()) count = std::max(count, steps.last().step);
  return count;
}

// A waiting task at step 5 gives "Waiting for you · Step 5". With neither part the caption is
// empty.
QString WorkspaceSnapshot::caption() const {
  QStringList parts;
  if (task.status == WorkspaceStatus::waitingUser) parts << QStringLiteral("Waiting for you");
  if (stepCount() > 0) parts << QStringLiteral("Step ") + QString::number(stepCount());
  return parts.join(QStringLiteral(" · "));
}

// Starts from the task's own narration, then searches the steps from the back, so the last step
// that says something wins and blank ones after it are passed over.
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

// Keeps the steps and, if the new narration is blank, the old one. The id is not compared, so the
// caller must make sure it is the same task.
WorkspaceSnapshot WorkspaceSnapshot::withTask(const WorkspaceTask& next) const {
  return WorkspaceSnapshot{next, steps, blank(next.narration) ? narration : next.narration};
}

// The task stays untouched, its step number included. If that says 3 and step 4 arrives, stepCount
// gives 4 from the steps.
WorkspaceSnapshot WorkspaceSnapshot::withStep(const WorkspaceStep& step) const {
  return WorkspaceSnapshot{task, mergeSteps(steps, QList<WorkspaceStep>{step}),
                           step.narration.trimmed().isEmpty() ? narration : std::optional<QString>(step.narration)};
}

}  // namespace vemba
