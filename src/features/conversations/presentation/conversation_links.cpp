#include "features/conversations/presentation/conversation_links.h"

#include "core/async/fire_and_log.h"
#include "features/location/presentation/last_fix.h"
#include "features/location/presentation/live_location.h"

namespace vemba {

std::optional<GeoPoint> hereForMessage(Ref& ref) {
  if (std::optional<GeoPoint> fresh = ref.read(lastFixProvider.notifier())->fresh()) return fresh;
  fireAndLog(ref.read(liveLocationProvider.notifier())->refreshIfAllowed(), QStringLiteral("location refresh"));
  return std::nullopt;
}

const Provider<std::optional<QString>> conversationsUidProvider =
    Provider<std::optional<QString>>("conversationsUidProvider", [](Ref&) { return std::optional<QString>(); });

const Provider<bool> conversationsAdmittedProvider = Provider<bool>(
    "conversationsAdmittedProvider", [](Ref& ref) { return ref.watch(conversationsUidProvider).has_value(); });

const Provider<std::function<void()>> afterMessageSentProvider =
    Provider<std::function<void()>>("afterMessageSentProvider", [](Ref&) { return std::function<void()>([] {}); });

}  // namespace vemba
