/*
 * Derives the number of waiting conversations from the sign-in, the account's access and the
 * conversation list, and pushes it to the app's icon. The count provider holds the rules, and the
 * sync provider listens to it and drops unknown or repeated counts before calling the badge.
 */
#include "features/notifications/presentation/app_badge.h"

#include "core/async/fire_and_log.h"
#include "core/network/connection_supervisor.h"
#include "features/auth/domain/auth_providers.h"
#include "features/auth/presentation/account_access_provider.h"
#include "features/conversations/presentation/conversations_notifier.h"

namespace vemba {

const Provider<int> waitingCountProvider("waitingCountProvider", [](Ref& ref) {
  if (!ref.watch(currentUidProvider)) return 0;
  // Selecting just this bool narrows what is watched to being held back or not. Access that has no
  // value yet does not count as held back, so the count goes on to the list.
  const bool heldBack = ref.watch(accountAccessProvider.select([](const AsyncValue<AccountAccess>& access) {
    return access.hasValue() && access.value()->state != AccessState::active;
  }));
  if (heldBack) return 0;
  const AsyncValue<QList<Conversation>> conversations = ref.watch(conversationsProvider);
  // Not 0, which would clear the badge while the list loads; apply ignores negative counts and
  // leaves the icon as it was.
  if (!conversations.hasValue()) return -1;
  int waiting = 0;
  for (const Conversation& c : *conversations.value())
    if (c.status == ConversationStatus::waiting) ++waiting;
  return waiting;
});

const Provider<void> appBadgeSyncProvider("appBadgeSyncProvider", [](Ref& ref) {
  struct Sync {
    std::optional<int> last;
    std::shared_ptr<AppBadge> badge;
    void apply(int count) {
      // An empty last equals no count, so the first known one goes out even when it is 0. The
      // sequence -1, 2, 2, 0 leads to set(2) and set(0).
      if (count < 0 || count == last) return;
      last = count;
      fireAndLog(badge->set(count), QStringLiteral("[badge] set"));
    }
  };
  // Shared, because the listeners below keep using it after this function has returned.
  auto sync = std::make_shared<Sync>();
  sync->badge = ref.watch(appBadgeProvider);
  ref.listen(
      waitingCountProvider, [sync](const std::optional<int>&, const int& count) { sync->apply(count); },
      ListenOptions{.fireImmediately = true});
  // Coming back to the front sets the badge again, even when the count did not change.
  if (std::shared_ptr<AppLifecycle> lifecycle = ref.read(appLifecycleProvider)) {
    Container* container = &ref.container();
    auto subscription = std::make_shared<Broadcast<AppLifecycleState>::Subscription>(
        lifecycle->changes().listen([sync, container](const AppLifecycleState& state) {
          if (state != AppLifecycleState::resumed) return;
          // Forgetting the last count lets an unchanged one through apply again.
          sync->last.reset();
          sync->apply(container->read(waitingCountProvider));
        }));
    ref.onDispose([subscription] { subscription->cancel(); });
  }
});

const Provider<std::shared_ptr<AppBadge>> appBadgeProvider = Provider<std::shared_ptr<AppBadge>>(
    "appBadgeProvider", [](Ref&) -> std::shared_ptr<AppBadge> { return std::make_shared<ChannelAppBadge>(); });

}  // namespace vemba
