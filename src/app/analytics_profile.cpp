/*
 * Listens to the connected profile and sends its properties when the uid and serialised map
 * together differ from the last pair sent.
 */
#include "app/analytics_profile.h"

#include "app/connected_profile.h"
#include "core/analytics/analytics_provider.h"
#include "core/async/fire_and_log.h"

namespace vemba {

AnalyticsProfile::AnalyticsProfile(Container& container, QObject* parent) : QObject(parent), container_(container) {
  subscription_ = container_.listen(
      connectedProfileProvider,
      [this](const std::optional<ConnectedProfile>& profile) {
        if (!profile) {
          rememberedKey_.reset();
          return;
        }
        // Returns before touching the remembered key, so a profile that is briefly empty and then
        // comes back unchanged is not sent again.
        if (!profile->properties.is_object() || profile->properties.empty()) return;
        const QString key = profile->uid + u' ' + QString::fromStdString(profile->properties.dump());
        if (rememberedKey_ == key) return;
        rememberedKey_ = key;
        fireAndLog(container_.read(analyticsProvider)->setPersonProperties(profile->properties),
                   QStringLiteral("[analytics] set person properties"));
      },
      ListenOptions{.fireImmediately = true});
}

}  // namespace vemba
