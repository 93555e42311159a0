/*
 * Keeps one conversation's newest task in the state by letting live events and fetches correct
 * each other. applyStep and applyUpdated change the state at once or ask refreshSoon for a fetch;
 * its timer runs refresh, and settle starts another round when one was asked for meanwhile. What a
 * resumed fetch may publish depends on the lifetime guard, on disposed_ with generation_, and on
 * eventCount_, which tells whether events overtook the answer. inFlight_ must be cleared on each
 * way out of refresh while the object lives, or later calls would do no more than set again_.
 */
#include "features/tasks/data/browser_task_notifier.h"

#include <algorithm>

#include "core/async/fire_and_log.h"
#include "core/network/api_exception.h"
#include "core/utils/debug_log.h"
#include "core/utils/error_text.h"
#include "features/auth/domain/auth_providers.h"
#include "features/tasks/data/task_event_readers.h"
#include "features/tasks/data/tasks_api.h"
#include "features/tasks/domain/task_steps.h"

namespace vemba {

namespace {

bool holdsTask(const std::optional<TaskSnapshot>& shown, const std::optional<QString>& taskId) {
  return shown && taskId && !taskId->isEmpty() && shown->task.id == *taskId;
}

}  // namespace

std::optional<TaskSnapshot> BrowserTaskNotifier::build() {
  ref().watch(currentUidProvider);
  disposed_ = false;
  // After a rebuild disposed_ is false again, so this count is what makes a fetch of the previous
  // build fail its current() test.
  ++generation_;
  ref().onDispose([this] {
    disposed_ = true;
    timer_.cancel();
  });
  return std::nullopt;
}

bool BrowserTaskNotifier::eventsFlowing() const {
  return lastEvent_ && lastEvent_->msecsTo(Clock::current().now()) < kFlowing.count();
}

void BrowserTaskNotifier::refreshSoon(bool now) {
  if (disposed_ || gone_) return;
  if (timer_.isActive()) {
    if (!now) return;
    timer_.cancel();
  }
  // With the last fetch 500 ms ago the short gap leaves a delay of 700 ms; with events flowing and
  // the last fetch 4000 ms ago it is 11000 ms. A gap already past gives 0 rather than a negative
  // delay.
  const Duration gap = now || !eventsFlowing() ? kShortGap : kFlowingGap;
  Duration delay{0};
  if (lastFetch_) delay = std::max(Duration(0), gap - Duration(lastFetch_->msecsTo(Clock::current().now())));
  const auto life = lifetime().guard();
  timer_ = Clock::current().startTimer(delay, [this, life] {
    if (life) fireAndLog(refresh(), QStringLiteral("browser task refresh"));
  });
}

QCoro::Task<> BrowserTaskNotifier::refresh() {
  if (disposed_ || gone_) co_return;
  if (inFlight_) {
    // One flag, not a count: however many calls arrive during a fetch, settle asks for one
    // follow-up.
    again_ = true;
    co_return;
  }
  inFlight_ = true;
  lastFetch_ = Clock::current().now();
  const int eventsBefore = eventCount_;
  const quint64 generation = generation_;
  const QString conversationId = conversationId_;
  const TasksApi api = ref().read(tasksApiProvider)->withAbort(abortSignal());
  const auto life = lifetime().guard();
  // Whether this fetch still speaks for the entry: not disposed, not rebuilt for another user.
  auto current = [this, generation] { return !disposed_ && generation == generation_; };
  try {
    const std::optional<BrowserTask> newest = co_await api.latest(conversationId);
    // The notifier may be gone after an await, so the guard is tested before any member is
    // touched, inFlight_ included.
    if (!life) co_return;
    if (!current()) {
      // A stale fetch still has to free the slot; settle then serves a request the new build made
      // while this one was running.
      inFlight_ = false;
      if (!disposed_) settle();
      co_return;
    }
    if (!newest) {
      // A task seen by event meanwhile is newer than this answer.
      if (eventCount_ == eventsBefore) setState(std::nullopt);
    } else if (!newest->id.isEmpty()) {
      const TaskSnapshot fetched = co_await api.get(newest->id);
      if (!life) co_return;
      if (!current()) {
        inFlight_ = false;
        if (!disposed_) settle();
        co_return;
      }
      const std::optional<TaskSnapshot>& shown = state();
      const bool sameTask = shown && shown->task.id == fetched.task.id;
      TaskSnapshot next;
      // An event during the fetch makes the shown task the newer record, so it stays and just the
      // steps are merged. Otherwise the fetched task wins, and the steps of a different task are
      // dropped.
      if (sameTask && eventCount_ != eventsBefore)
        next = TaskSnapshot{shown->task, mergeTaskSteps(fetched.steps, shown->steps)};
      else
        next = TaskSnapshot{fetched.task, sameTask ? mergeTaskSteps(fetched.steps, shown->steps) : fetched.steps};
      setState(std::move(next));
    }
  } catch (...) {
    const auto error = std::current_exception();
    if (!life) co_return;
    if (current() && !isAborted(error)) {
      // Rethrown to read the status: a 404 sets gone_, which stops later refreshes, while other
      // failures go on to the log line.
      try {
        std::rethrow_exception(error);
      } catch (const ApiException& e) {
        if (e.statusCode() == 404) gone_ = true;
      } catch (...) {
      }
      if (!gone_) debugLog(QStringLiteral("browser task: refresh failed: ") + errorText(error));
    }
    if (disposed_) {
      inFlight_ = false;
      co_return;
    }
  }
  inFlight_ = false;
  settle();
}

void BrowserTaskNotifier::settle() {
  if (!again_ || disposed_) return;
  again_ = false;
  refreshSoon();
}

void BrowserTaskNotifier::noteEvent() {
  ++eventCount_;
  lastEvent_ = Clock::current().now();
}

void BrowserTaskNotifier::applyStep(const EventData& data) {
  if (disposed_) return;
  const std::optional<QString> taskId = data.stringOrNull("taskId");
  noteEvent();
  const std::optional<TaskSnapshot>& shown = state();
  if (!holdsTask(shown, taskId)) {
    refreshSoon(true);
    return;
  }
  setState(TaskSnapshot{shown->task, mergeTaskSteps(shown->steps, {readTaskStep(data)})});
}

void BrowserTaskNotifier::applyUpdated(const EventData& data) {
  if (disposed_) return;
  const std::optional<TaskSnapshot>& shown = state();
  if (!data.isObject("task")) {
    noteEvent();
    const std::optional<QString> shownId = shown ? std::optional(shown->task.id) : std::nullopt;
    // An id that differs from the one shown earns the short gap; an update of the shown task waits
    // for the ordinary one.
    refreshSoon(shownId != data.stringOrNull("taskId"));
    return;
  }
  BrowserTask task = readBrowserTask(data.object("task"));
  noteEvent();
  if (task.id.isEmpty()) {
    // Nothing to match it by: the fetch tells which task it is.
    refreshSoon(true);
    return;
  }
  if (shown && shown->task.id == task.id) {
    setState(TaskSnapshot{std::move(task), shown->steps});
    return;
  }
  // Equal creation times do not count as older, so such a task replaces the one shown.
  if (shown && task.createdAt < shown->task.createdAt) return;
  setState(TaskSnapshot{std::move(task), {}});
  refreshSoon(true);
}

QCoro::Task<> BrowserTaskNotifier::cancel() {
  if (disposed_ || !state()) co_return;
  const TaskStatus status = state()->task.status;
  if (status == TaskStatus::done || status == TaskStatus::failed || status == TaskStatus::cancelled) co_return;
  // Copied before the await, since an event may put another task in the state while the request
  // runs.
  const QString taskId = state()->task.id;
  const std::shared_ptr<TasksApi> api = ref().read(tasksApiProvider);
  const auto life = lifetime().guard();
  try {
    co_await api->cancel(taskId);
  } catch (...) {
    const auto error = std::current_exception();
    if (life && !isAborted(error)) debugLog(QStringLiteral("browser task: cancel failed: ") + errorText(error));
  }
  if (!life || disposed_) co_return;
  refreshSoon(true);
}

void refreshHeldTaskSoon(Container& container, const QString& conversationId) {
  // The exists test comes first because reading the provider would create the entry.
  if (conversationId.isEmpty() || !container.exists(browserTaskProvider(conversationId))) return;
  if (!container.read(browserTaskProvider(conversationId))) return;
  container.read(browserTaskProvider(conversationId).notifier())->refreshSoon(true);
}

const FamilyOf<NotifierProvider<BrowserTaskNotifier>, QString> browserTaskProvider =
    NotifierProvider<BrowserTaskNotifier>::family<QString>("browserTaskProvider").autoDispose();

}  // namespace vemba
