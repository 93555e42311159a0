#include "app/wiring/live_wiring.h"

#include <stdexcept>

#include "app/external_links.h"
#include "app/routing/app_router.h"
#include "app/routing/deep_links.h"
#include "core/async/fire_and_log.h"
#include "core/navigation/app_routes.h"
#include "core/network/events_connection.h"
#include "core/network/events_providers.h"
#include "features/auth/domain/auth_providers.h"
#include "features/foryou/presentation/foryou_mail.h"
#include "features/auth/presentation/account_access_provider.h"
#include "features/conversations/presentation/conversation_links.h"
#include "features/media/presentation/media_providers.h"
#include "features/push/push_controller.h"
#include "features/home/presentation/home_providers.h"
#include "features/tasks/run/run_cards.h"

namespace vemba {
namespace {

// The signed-in user while the account is known to be admitted; none while its access is unknown
// (the first check still under way) or held back.
std::optional<QString> admittedUid(Ref& ref) {
  const std::optional<QString> uid = ref.watch(currentUidProvider);
  if (!uid) return std::nullopt;
  const bool active = ref.watch(accountAccessProvider.select([](const AsyncValue<AccountAccess>& access) {
    // Not while it loads: a new user's check keeps the signed-out value until it answers.
    return access.isData() && access.value()->state == AccessState::active;
  }));
  return active ? uid : std::nullopt;
}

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

std::vector<Override> liveWiringOverrides() {
  return {
      pushRoutesProvider.overrideWithValue(pushRoutes()),
      // Home shows the running chat's browser run with the tasks' card.
      homeLiveCardProvider.overrideWithValue(HomeLiveCardFactory(&makeHomeRunCard)),
      conversationsUidProvider.overrideWith([](Ref& ref) { return ref.watch(currentUidProvider); }),
      mediaUidProvider.overrideWith([](Ref& ref) { return ref.watch(currentUidProvider); }),
      conversationsAdmittedProvider.overrideWith([](Ref& ref) { return admittedUid(ref).has_value(); }),
      // The connection serves the signed-in user once the account is known to be admitted.
      eventsSessionProvider.overrideWith([](Ref& ref) { return admittedUid(ref); }),
      // For You rows open their mail on the in-app mail screen while the app's setting says so.
      forYouMailOpenerProvider.overrideWith([](Ref& ref) {
        if (!ref.watch(mailScreenOnProvider)) return ForYouMailOpener();
        return ForYouMailOpener([](QWidget* context, const ForYouRowMail& mail) {
          openMailScreen(context, mail.id, mail.mailbox);
        });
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
