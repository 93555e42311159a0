#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

#include <QCoro/QCoroTask>

#include "core/async/clock.h"
#include "core/container/container.h"
#include "core/network/event_data.h"
#include "features/tasks/domain/browser_task.h"

namespace vemba {

// The newest browser task of one conversation with its steps, kept current while something shows it
// (a thread, a run card, the live browser page, a sign-in sheet). Two sources feed it: live events
// ("task.updated", "task.step", handed over by the dispatcher while the entry exists) and fetches
// through TasksApi, which it runs one at a time when asked. None at first and again after a change of
// user; it fetches nothing until asked (refreshSoon or refresh).
//
// A failed fetch never touches what is shown; a 404 (the conversation or task is not there) ends the
// fetching for the life of the entry, while events still apply. A fetch that began for another user, or
// before a disposal, publishes nothing.
class BrowserTaskNotifier : public Notifier<std::optional<TaskSnapshot>> {
public:
  // While events flow, fetches start at least kFlowingGap apart; otherwise, and when asked "now",
  // kShortGap. Events flow while the last one is younger than kFlowing.
  static constexpr Duration kShortGap{1200};
  static constexpr Duration kFlowingGap{15000};
  static constexpr Duration kFlowing{30000};

  explicit BrowserTaskNotifier(QString conversationId) : conversationId_(std::move(conversationId)) {}
  std::optional<TaskSnapshot> build() override;

  // Schedules one refresh, counted from the start of the previous fetch (at once for the first one).
  // A pending one stands, unless `now` asks for the short gap in its place.
  void refreshSoon(bool now = false);
  // Fetches the newest task and its steps now; asked while a fetch runs, one more follows it.
  QCoro::Task<> refresh();
  // A live event was applied less than kFlowing ago.
  bool eventsFlowing() const;

  // A "task.step" event: the step joins the task it names when that is the one shown (filling only
  // what the step shown lacks); any other names a task to fetch.
  void applyStep(const EventData& data);
  // A "task.updated" event: the shown task replaced by its update (its steps kept); a newer task
  // shown without steps and fetched; an update of an older task ignored.
  void applyUpdated(const EventData& data);
  // Stops the task shown unless it is done, failed or cancelled; a failure of the request is ignored,
  // and either way the task is fetched again soon.
  QCoro::Task<> cancel();

private:
  void noteEvent();
  // The fetch's end: another fetch when one was asked for meanwhile.
  void settle();

  QString conversationId_;
  bool disposed_ = false;
  bool inFlight_ = false;
  bool again_ = false;
  bool gone_ = false;
  TimerHandle timer_;
  std::optional<QDateTime> lastFetch_;
  std::optional<QDateTime> lastEvent_;
  int eventCount_ = 0;
  // One per build: a fetch of an earlier build (another user) publishes nothing.
  quint64 generation_ = 0;
};

// Disposed once nothing watches it; events never create it.
extern const FamilyOf<NotifierProvider<BrowserTaskNotifier>, QString> browserTaskProvider;

// refreshSoon("now") on the conversation's entry when it exists and holds a task: what a resync, the
// app's return and a thread's stall watchdog ask.
void refreshHeldTaskSoon(Container& container, const QString& conversationId);

}  // namespace vemba
