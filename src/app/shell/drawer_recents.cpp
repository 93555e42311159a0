/*
 * Maps the conversation list to what the drawer shows, and supplies the callback that reloads it
 * after a failure.
 */
#include "app/shell/drawer_recents.h"

namespace vemba {

const Provider<DrawerRecents> drawerRecentsProvider = Provider<DrawerRecents>(
    "drawerRecentsProvider", [](Ref& ref) { return drawerRecentsOf(ref.watch(conversationsProvider)); });

const Provider<std::function<void()>> drawerRecentsRetryProvider =
    Provider<std::function<void()>>("drawerRecentsRetryProvider", [](Ref& ref) {
      // The function keeps a plain pointer, so the container must outlive it.
      Container* c = &ref.container();
      return std::function<void()>([c] {
        fireAndLog(c->read(conversationsProvider.notifier())->refresh(),
                   QStringLiteral("[drawer] chats reload failed"));
      });
    });

}  // namespace vemba
