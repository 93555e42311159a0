/*
 * Keeps one conversation's workspace task up to date from two sources that can overtake each
 * other: awaited requests and live events. Events raise the generation; a request notes it before
 * waiting and compares afterwards, to see whether its answer has been overtaken. Task data for the
 * held id is merged into the snapshot, while another id goes through switched. After each wait the
 * lifetime guard is checked before any member is touched, as the notifier may be gone by then.
 */
#include "features/workspace/data/workspace_task_notifier.h"

#include "core/async/abort.h"
#include "core/async/fire_and_log.h"
#include "core/network/api_exception.h"
#include "core/utils/debug_log.h"
#include "core/utils/error_text.h"
#include "features/auth/domain/auth_providers.h"
#include "features/tasks/domain/task_steps.h"
#include "features/workspace/data/workspace_api.h"

namespace vemba {

namespace {

// The load's and refresh's rule for a task that is not the one held.
std::optional<WorkspaceSnapshot> switched(const std::optional<WorkspaceSnapshot>& held, const WorkspaceSnapshot& next) {
  // A held task started at 10:05 stays when one from 10:00 arrives. With equal or unknown start
  // times the next one is taken.
  if (held && !next.task.newerThan(held->task)) return held;
  return next;
}

}  // namespace

// Watching the user id makes a change of user run this again, which clears the snapshot.
std::optional<WorkspaceSnapshot> WorkspaceTaskNotifier::build() {
  ref().watch(currentUidProvider);
  return std::nullopt;
}

// Asks hasState first, so that state is not read before there is one.
bool WorkspaceTaskNotifier::holds(const QString& taskId) const {
  return hasState() && state() && state()->task.id == taskId;
}

QCoro::Task<> WorkspaceTaskNotifier::load() {
  if (loading_ || gone_) co_return;
  loading_ = true;
  const quint64 generation = generation_;
  const QString conversationId = conversationId_;
  const std::shared_ptr<WorkspaceApi> api = ref().read(workspaceApiProvider);
  // The first guard tells whether the notifier still exists, the second whether its state still
  // belongs to the same build. An answer asked for under the former user is thus not stored.
  const auto life = lifetime().guard();
  const auto build = buildGuard();
  try {
    const std::optional<WorkspaceTask> task = co_await api->latest(conversationId);
    if (!life) co_return;
    // If an event moved the generation from 4 to 5 during the wait, the whole answer is dropped,
    // as the event's state is newer.
    if (task && build && generation == generation_) {
      const std::optional<WorkspaceSnapshot>& held = state();
      if (held && held->task.id == task->id)
        setState(held->withTask(*task));
      else
        setState(switched(held, WorkspaceSnapshot::of(*task)));
    }
  } catch (const ApiException& e) {
    if (!life) co_return;
    // Other API errors end here without a log line and leave a later load possible.
    if (e.statusCode() == 404) gone_ = true;
  } catch (...) {
    const auto error = std::current_exception();
    if (!life) co_return;
    if (!isAborted(error))
      debugLog(QStringLiteral("workspace: newest task of %1 failed: %2").arg(conversationId, errorText(error)));
  }
  // Reached after success and failure alike while the notifier lives; otherwise further loads
  // would be turned away.
  loading_ = false;
}

QCoro::Task<> WorkspaceTaskNotifier::refresh(QString taskId) {
  if (refreshing_) co_return;
  refreshing_ = true;
  const quint64 generation = generation_;
  const std::shared_ptr<WorkspaceApi> api = ref().read(workspaceApiProvider);
  const auto life = lifetime().guard();
  const auto build = buildGuard();
  try {
    const WorkspaceSnapshot fetched = co_await api->get(taskId);
    if (!life) co_return;
    if (build) {
      const std::optional<WorkspaceSnapshot>& held = state();
      // For the held task, an answer overtaken by an event still helps: task and narration stay as
      // held, and the fetched steps only fill gaps.
      if (held && held->task.id == fetched.task.id) {
        // Steps that came by event win over fetched ones of the same number.
        WorkspaceSnapshot next = generation == generation_ ? fetched : *held;
        next.steps = mergeSteps(fetched.steps, held->steps);
        setState(next);
      } else {
        // The generation is not compared for another task; its start time alone decides.
        setState(switched(held, fetched));
      }
    }
  } catch (...) {
    const auto error = std::current_exception();
    if (!life) co_return;
    if (!isAborted(error)) debugLog(QStringLiteral("workspace: fetch %1 failed: %2").arg(taskId, errorText(error)));
  }
  refreshing_ = false;
}

void WorkspaceTaskNotifier::applyUpdated(const EventData& data) {
  if (!data.isObject("task")) return;
  const WorkspaceTask task = WorkspaceTask::fromEvent(data.object("task"));
  if (task.id.isEmpty()) return;
  if (!task.conversationId.isEmpty() && task.conversationId != conversationId_) return;
  // Raised only once the event has passed the checks, so one for another conversation does not
  // make a running fetch look outdated.
  ++generation_;
  const std::optional<WorkspaceSnapshot>& held = state();
  if (held && held->task.id == task.id) {
    setState(held->withTask(task));
    return;
  }
  setState(switched(held, WorkspaceSnapshot::of(task)));
}

// A step of the held task is merged at once. For any other task the step alone is not enough to
// show, so the task is fetched whole; that call does nothing while another refresh is running.
void WorkspaceTaskNotifier::applyStep(const EventData& data) {
  const QString taskId = data.string("taskId");
  if (taskId.isEmpty() || !data.isObject("step")) return;
  if (holds(taskId)) {
    ++generation_;
    setState(state()->withStep(WorkspaceStep::fromEvent(data.object("step"))));
    return;
  }
  fireAndLog(refresh(taskId), QStringLiteral("workspace refresh"));
}

QCoro::Task<> WorkspaceTaskNotifier::cancel() {
  if (!state() || !state()->task.isLive()) co_return;
  const QString taskId = state()->task.id;
  const std::shared_ptr<WorkspaceApi> api = ref().read(workspaceApiProvider);
  const auto life = lifetime().guard();
  const auto build = buildGuard();
  const WorkspaceTask after = co_await api->cancel(taskId);
  if (!life || !build) co_return;
  // The held task may have changed during the wait, so the answer is stored only if its id is
  // still the one held.
  if (holds(taskId)) setState(state()->withTask(after));
}

const FamilyOf<NotifierProvider<WorkspaceTaskNotifier>, QString> workspaceTaskProvider =
    NotifierProvider<WorkspaceTaskNotifier>::family<QString>("workspaceTaskProvider");

}  // namespace vemba
