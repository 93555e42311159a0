#include "core/network/app_event_dispatcher.h"

#include "core/async/scheduler.h"
#include "core/container/container.h"
#include "core/network/events_providers.h"
#include "core/utils/debug_log.h"
#include "core/utils/json_helpers.h"

namespace vemba {

namespace {

bool present(const std::optional<QString>& id) { return id && !id->isEmpty(); }

}  // namespace

AppEventDispatcher::AppEventDispatcher(Container& container, AppEventTargets targets)
    : container_(container), targets_(std::move(targets)) {}

AppEventDispatcher::~AppEventDispatcher() { dispose(); }

const QHash<QString, AppEventDispatcher::Route>& AppEventDispatcher::routes() {
  static const QHash<QString, Route> table{
      {QStringLiteral("message.created"), &AppEventDispatcher::messageEvent},
      {QStringLiteral("message.updated"), &AppEventDispatcher::messageEvent},
      {QStringLiteral("message.delta"), &AppEventDispatcher::messageEvent},
      {QStringLiteral("conversation.updated"), &AppEventDispatcher::conversationUpdated},
      {QStringLiteral("conversation.deleted"), &AppEventDispatcher::conversationDeleted},
      {QStringLiteral("browser.frame"), &AppEventDispatcher::browserFrame},
      {QStringLiteral("task.updated"), &AppEventDispatcher::taskUpdated},
      {QStringLiteral("task.step"), &AppEventDispatcher::taskStep},
      {QStringLiteral("workspace.updated"), &AppEventDispatcher::workspaceUpdated},
      {QStringLiteral("workspace.step"), &AppEventDispatcher::workspaceStep},
      {QStringLiteral("app.updated"), &AppEventDispatcher::appUpdated},
      {QStringLiteral("accounts.updated"), &AppEventDispatcher::accountsUpdated},
      {QStringLiteral("call.updated"), &AppEventDispatcher::callUpdated},
      {QStringLiteral("foryou.updated"), &AppEventDispatcher::forYouUpdated},
      {QStringLiteral("foryou.invites"), &AppEventDispatcher::forYouInvites},
      {QStringLiteral("notify"), &AppEventDispatcher::notify},
  };
  return table;
}

QList<QString> AppEventDispatcher::routedTypes() { return routes().keys(); }

void AppEventDispatcher::dispatch(const AppEvent& event) {
  std::optional<QString> pulseId = event.conversationId;
  if (!pulseId) pulseId = readStringOrNull(event.data, event.type == u"conversation.updated" ? "id" : "conversationId");
  if (present(pulseId)) container_.read(eventPulseProvider)->beat(*pulseId);

  if (auto route = routes().constFind(event.type); route != routes().constEnd()) (this->*(*route))(event);
}

void AppEventDispatcher::toThread(const std::optional<QString>& id, const AppEvent& event) {
  if (present(id) && targets_.thread) targets_.thread(container_, *id, event);
}

void AppEventDispatcher::messageEvent(const AppEvent& event) {
  toThread(event.conversationId ? event.conversationId : readStringOrNull(event.data, "conversationId"), event);
}

void AppEventDispatcher::conversationUpdated(const AppEvent& event) {
  std::optional<QString> id;
  if (targets_.upsertConversation)
    id = targets_.upsertConversation(container_, event.data);
  else
    id = readStringOrNull(event.data, "id");
  toThread(id, event);
}

void AppEventDispatcher::conversationDeleted(const AppEvent& event) {
  const QString id = event.conversationId ? *event.conversationId : readString(event.data, "id");
  if (targets_.removeConversation) targets_.removeConversation(container_, id);
  // Nothing of a deleted conversation is drawn again: its frame throttle goes with it.
  if (auto throttle = throttles_.take(id)) throttle->cancel();
  toThread(id, event);
}

void AppEventDispatcher::browserFrame(const AppEvent& event) {
  if (!present(event.conversationId) || !targets_.browserFrame) return;
  const QString id = *event.conversationId;
  auto& throttle = throttles_[id];
  if (!throttle) {
    auto alive = lifetime_.guard();
    throttle = std::make_shared<LatestThrottle<Json>>(
        kFrameInterval, [this, id](const Json& frame) { targets_.browserFrame(container_, id, frame); },
        [this, alive, id] {
          // A quiet interval: forget the throttle (a new one lets the next frame through at once,
          // as this one would). Not from inside its own timer.
          Scheduler::microtask([this, alive, id] {
            if (!alive) return;
            if (auto it = throttles_.find(id); it != throttles_.end() && (*it)->isIdle()) throttles_.erase(it);
          });
        });
  }
  std::shared_ptr<LatestThrottle<Json>> keep = throttle;
  keep->add(event.data);
}

void AppEventDispatcher::taskUpdated(const AppEvent& event) {
  if (present(event.conversationId) && targets_.taskUpdated)
    targets_.taskUpdated(container_, *event.conversationId, event.data);
}

void AppEventDispatcher::taskStep(const AppEvent& event) {
  if (present(event.conversationId) && targets_.taskStep)
    targets_.taskStep(container_, *event.conversationId, event.data);
}

void AppEventDispatcher::workspaceUpdated(const AppEvent& event) {
  std::optional<QString> id = event.conversationId;
  if (!id) {
    if (auto task = event.data.find("task"); task != event.data.end() && task->is_object())
      id = readStringOrNull(*task, "conversationId");
  }
  if (present(id) && targets_.workspaceUpdated) targets_.workspaceUpdated(container_, *id, event.data);
}

void AppEventDispatcher::workspaceStep(const AppEvent& event) {
  if (present(event.conversationId) && targets_.workspaceStep)
    targets_.workspaceStep(container_, *event.conversationId, event.data);
}

void AppEventDispatcher::appUpdated(const AppEvent& event) {
  if (targets_.appUpdated) targets_.appUpdated(container_, event.data);
}

void AppEventDispatcher::accountsUpdated(const AppEvent& event) {
  if (targets_.accountsUpdated) targets_.accountsUpdated(container_, itemsOf(event.data));
}

void AppEventDispatcher::callUpdated(const AppEvent& event) {
  if (!targets_.callUpdated) return;
  try {
    targets_.callUpdated(container_, event.data);
  } catch (const std::exception& error) {
    debugLog(QStringLiteral("call.updated not read: ") + QString::fromUtf8(error.what()));
  }
}

void AppEventDispatcher::forYouUpdated(const AppEvent&) {
  if (targets_.forYouUpdated) targets_.forYouUpdated(container_);
}

void AppEventDispatcher::forYouInvites(const AppEvent&) {
  if (targets_.forYouInvites) targets_.forYouInvites(container_);
}

void AppEventDispatcher::notify(const AppEvent& event) {
  container_.read(noticeProvider.notifier())
      ->setState(AppNotice::make(readString(event.data, "title"), readString(event.data, "body")));
}

void AppEventDispatcher::resync(bool resumed, bool resync) {
  if (!resumed && !resync) return;
  auto& t = targets_;
  if (t.refreshConversations) t.refreshConversations(container_);
  if (t.openConversationId) {
    if (const auto open = t.openConversationId(container_); present(open)) {
      if (t.refreshThread) t.refreshThread(container_, *open);
      if (t.refreshBrowserTask) t.refreshBrowserTask(container_, *open);
      if (t.loadWorkspace) t.loadWorkspace(container_, *open);
    }
  }
  if (resync) {
    if (t.refreshApps) t.refreshApps(container_);
    if (t.refreshAccounts) t.refreshAccounts(container_);
  }
  if (t.refreshForYou) t.refreshForYou(container_);
  if (t.refreshCalls) t.refreshCalls(container_);
}

void AppEventDispatcher::dispose() {
  lifetime_.end();
  for (auto& throttle : throttles_) throttle->cancel();
  throttles_.clear();
}

}  // namespace vemba
