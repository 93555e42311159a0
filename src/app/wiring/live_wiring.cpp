#include "app/wiring/live_wiring.h"

#include "core/async/fire_and_log.h"
#include "core/network/events_providers.h"
#include "features/auth/presentation/account_access_provider.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/conversations/domain/conversation.h"
#include "features/conversations/presentation/conversation_links.h"
#include "features/conversations/presentation/conversations_notifier.h"
#include "features/conversations/presentation/thread_notifier.h"
#include "features/push/push_controller.h"

namespace vemba {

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
  return t;
}

std::vector<Override> liveWiringOverrides() {
  return {
      appEventTargetsProvider.overrideWithValue(appEventTargets()),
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
