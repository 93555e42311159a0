/*
 * Carries a task's status from the server's text to the enum and on to the state and label shown
 * to the user, and decides when two tasks, steps or snapshots count as the same. Both directions
 * of the status text go through one table. Reading JSON is handed to the shared reader templates,
 * with JsonFields as the source of members. The snapshot helpers rely on the order of the step
 * list.
 */
#include "features/tasks/domain/browser_task.h"

#include <algorithm>

#include "core/utils/json_fields.h"
#include "features/tasks/domain/task_readers.h"

namespace vemba {

namespace {

struct StatusName {
  TaskStatus status;
  const char* wire;
};

// Every status needs its row: without one, wireValue would answer "running" for it and
// parseTaskStatus would read its text as running.
constexpr StatusName kStatusNames[] = {
    {TaskStatus::queued, "queued"},       {TaskStatus::running, "running"},
    {TaskStatus::waitingUser, "waiting_user"}, {TaskStatus::waitingApproval, "waiting_approval"},
    {TaskStatus::done, "done"},           {TaskStatus::failed, "failed"},
    {TaskStatus::cancelled, "cancelled"}, {TaskStatus::interrupted, "interrupted"},
};

}  // namespace

QString wireValue(TaskStatus status) {
  for (const StatusName& n : kStatusNames)
    if (n.status == status) return QString::fromLatin1(n.wire);
  return QStringLiteral("running");
}

TaskStatus parseTaskStatus(const QString& text) {
  for (const StatusName& n : kStatusNames)
    if (text == QLatin1String(n.wire)) return n.status;
  return TaskStatus::running;
}

QString browseStateLabel(BrowseState state) {
  // The switch has no default, so compiler warnings can point out a state added later; the return
  // below it serves values outside the enum.
  switch (state) {
    case BrowseState::working: return QStringLiteral("Working");
    case BrowseState::waiting: return QStringLiteral("Waiting for you");
    case BrowseState::stopping: return QStringLiteral("Stopping");
    case BrowseState::done: return QStringLiteral("Done");
    case BrowseState::failed: return QStringLiteral("Failed");
    case BrowseState::noReply: return QStringLiteral("No reply");
    case BrowseState::stopped: return QStringLiteral("Stopped");
  }
  return QStringLiteral("Working");
}

BrowseState BrowserTask::state() const {
  switch (status) {
    case TaskStatus::queued:
    case TaskStatus::running: return BrowseState::working;
    case TaskStatus::waitingUser:
    case TaskStatus::waitingApproval: return BrowseState::waiting;
    case TaskStatus::done: return BrowseState::done;
    case TaskStatus::cancelled:
    case TaskStatus::interrupted: return BrowseState::stopped;
    // An absent outcome compares unequal to any text, so a failure without one stays failed.
    case TaskStatus::failed: return outcome == QLatin1String("no_answer") ? BrowseState::noReply : BrowseState::failed;
  }
  return BrowseState::working;
}

bool BrowserTask::atPayment() const { return outcome == QLatin1String("payment_handover") || payment.has_value(); }

BrowserTask BrowserTask::fromJson(const Json& json) { return task_readers::browserTask(JsonFields(json)); }

// Unlike the defaulted operator==, this list does not grow by itself: a new field takes part here
// once it is added by hand.
bool sameTask(const BrowserTask& a, const BrowserTask& b) {
  return a.id == b.id && a.goal == b.goal && a.status == b.status && a.outcome == b.outcome && a.steps == b.steps &&
         a.elapsed == b.elapsed && a.finalUrl == b.finalUrl && a.summary == b.summary && a.payment == b.payment &&
         a.error == b.error && a.cardId == b.cardId && a.pendingKind == b.pendingKind && a.secret == b.secret;
}

TaskStep TaskStep::fromJson(const Json& json) { return task_readers::taskStep(JsonFields(json)); }

bool sameStep(const TaskStep& a, const TaskStep& b) {
  return a.step == b.step && a.action == b.action && a.target == b.target && a.error == b.error && a.url == b.url &&
         a.frameId == b.frameId && a.narration == b.narration;
}

std::optional<TaskStep> TaskSnapshot::lastFramed() const {
  // Walks back from the end, so "newest" holds only while the list is ascending. An empty list
  // starts at -1 and skips the loop.
  for (qsizetype i = steps.size() - 1; i >= 0; --i)
    if (steps[i].frameId && !steps[i].frameId->isEmpty()) return steps[i];
  return std::nullopt;
}

int TaskSnapshot::stepsTaken() const {
  // The count and the list can disagree: a count of 3 with a step numbered 5 gives 5, and an empty
  // list leaves the count.
  int highest = task.steps;
  for (const TaskStep& s : steps) highest = std::max(highest, s.step);
  return highest;
}

bool sameSnapshot(const TaskSnapshot& a, const TaskSnapshot& b) {
  // With both ends given, lists of different length compare unequal instead of being read past the
  // shorter one.
  return sameTask(a.task, b.task) && std::equal(a.steps.begin(), a.steps.end(), b.steps.begin(), b.steps.end(), sameStep);
}

}  // namespace vemba
