#include "app/wiring/live_wiring.h"

#include <stdexcept>

#include "app/routing/app_router.h"
#include "app/routing/app_routes.h"
#include "app/routing/deep_links.h"
#include "core/async/fire_and_log.h"
#include "core/network/connection_supervisor.h"
#include "core/network/event_pulse.h"
#include "core/network/events_connection.h"
#include "core/network/events_providers.h"
#include "features/apps/presentation/app_events.h"
#include "features/auth/presentation/account_access_provider.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/conversations/domain/conversation.h"
#include "features/conversations/presentation/conversation_links.h"
#include "features/conversations/presentation/conversations_notifier.h"
#include "features/conversations/presentation/thread_notifier.h"
#include "features/conversations/presentation/thread_stall_notifier.h"
#include "features/foryou/data/foryou_events.h"
#include "features/push/push_controller.h"
#include "features/settings/presentation/me_provider.h"

namespace vemba {
namespace {

// The stall watchdog's view of the live connection: its status, its pulse and its reconnect.
class LiveStallSignals final : public StallSignals {
public:
  explicit LiveStallSignals(Container& container) : container_(&container) {}

  bool connectionUp() const override { return container_->read(eventsStatusProvider) == EventsStatus::connected; }

  std::function<void()> onConnected(std::function<void()> callback) override {
    auto subscription = std::make_shared<Subscription>(container_->listen(
        eventsStatusProvider, [callback](const std::optional<EventsStatus>& previous, const EventsStatus& next) {
          if (next == EventsStatus::connected && previous != next) callback();
        }));
    return [subscription] { subscription->close(); };
  }

  std::function<void()> listenPulse(const QString& conversationId, std::function<void()> callback) override {
    return container_->read(eventPulseProvider)->listen(conversationId, std::move(callback));
  }

  void reconnectNow() override {
    if (auto connection = container_->read(eventsConnectionProvider)) connection->reconnectNow();
  }

  // This build has no browser tasks yet: nothing to refresh.
  void refreshBrowserTaskSoon(const QString&) override {}

private:
  Container* container_;
};

std::shared_ptr<Router> existingRouter(Container& c) {
  if (!c.exists(routerProvider)) throw std::runtime_error("the router is not ready");
  return c.read(routerProvider);
}

}  // namespace

PushRoutes pushRoutes() {
  PushRoutes routes;
  routes.knownLocation = [](const QUrl& link) { return knownDeepLinkLocation(link); };
  routes.thread = [](const QString& id) { return AppRoutes::thread(id); };
  routes.currentLocation = [](Container& c) { return existingRouter(c)->location(); };
  routes.go = [](Container& c, const QString& location) { existingRouter(c)->go(location); };
  return routes;
}

SupervisorTargets supervisorTargets() {
  SupervisorTargets targets;
  targets.reloadAccount = [](Container& c) {
    if (c.exists(meProvider)) c.invalidate(meProvider);
  };
  targets.reloadAccountIfFailed = [](Container& c) {
    if (c.exists(meProvider) && c.read(meProvider).hasError()) c.invalidate(meProvider);
  };
  return targets;
}

AppEventTargets appEventTargets() {
  AppEventTargets t;
  t.thread = [](Container& c, const QString& id, const AppEvent& event) {
    if (!c.exists(threadProvider(id))) return;
    c.read(threadProvider(id).notifier())->applyEvent(event);
  };
  t.upsertConversation = [](Container& c, const Json& data) -> std::optional<QString> {
    Conversation conversation;
    try {
      conversation = Conversation::fromJson(data);
    } catch (const std::exception&) {
      return std::nullopt;
    }
    if (conversation.id.isEmpty()) return std::nullopt;
    if (c.exists(conversationsProvider)) c.read(conversationsProvider.notifier())->upsert(conversation);
    return conversation.id;
  };
  t.removeConversation = [](Container& c, const QString& id) {
    if (c.exists(conversationsProvider)) c.read(conversationsProvider.notifier())->remove(id);
  };
  t.refreshConversations = [](Container& c) {
    if (c.exists(conversationsProvider))
      fireAndLog(c.read(conversationsProvider.notifier())->refresh(), QStringLiteral("[events] conversations refresh"));
  };
  t.openConversationId = [](Container& c) { return c.read(openConversationIdProvider); };
  t.refreshThread = [](Container& c, const QString& id) {
    if (c.exists(threadProvider(id)))
      fireAndLog(c.read(threadProvider(id).notifier())->refresh(), QStringLiteral("[events] thread refresh"));
  };
  t.appUpdated = applyAppUpdated;
  t.accountsUpdated = applyAccountsUpdated;
  t.refreshApps = refreshAppsAfterResync;
  t.refreshAccounts = refreshAccountsAfterResync;
  t.forYouUpdated = foryou_events::updated;
  t.forYouInvites = foryou_events::invites;
  t.refreshForYou = foryou_events::updated;
  return t;
}

std::vector<Override> liveWiringOverrides() {
  return {
      appEventTargetsProvider.overrideWithValue(appEventTargets()),
      pushRoutesProvider.overrideWithValue(pushRoutes()),
      supervisorTargetsProvider.overrideWithValue(supervisorTargets()),
      stallSignalsProvider.overrideWith([](Ref& ref) -> std::shared_ptr<StallSignals> {
        return std::make_shared<LiveStallSignals>(ref.container());
      }),
      conversationsUidProvider.overrideWith([](Ref& ref) { return ref.watch(currentUidProvider); }),
      // The connection serves a signed-in user whose access is not known to be held back.
      eventsSessionProvider.overrideWith([](Ref& ref) -> std::optional<QString> {
        const std::optional<QString> uid = ref.watch(currentUidProvider);
        if (!uid) return std::nullopt;
        const auto access = ref.watch(accountAccessProvider);
        if (access.hasValue() && access.value()->state != AccessState::active) return std::nullopt;
        return uid;
      }),
      afterMessageSentProvider.overrideWith([](Ref& ref) {
        Container* c = &ref.container();
        return std::function<void()>([c] {
          fireAndLog(c->read(pushControllerProvider.notifier())->afterMessageSent(),
                     QStringLiteral("[push] after message sent"));
        });
      }),
  };
}

}  // namespace vemba
