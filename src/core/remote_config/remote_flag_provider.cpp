/*
 * Turns the shared update feed into one boolean stream per key. A key's stream re-reads flag()
 * when an update names that key; the Discover provider watches one such stream and gives true
 * until a value arrives.
 */
#include "core/remote_config/remote_flag_provider.h"

namespace vemba {

const FamilyOf<StreamProvider<bool>, QString> remoteFlagProvider =
    StreamProvider<bool>::family<QString>("remoteFlagProvider", [](Ref& ref, const QString& key) {
      std::shared_ptr<RemoteConfig> config = ref.watch(remoteConfigProvider);
      Broadcast<bool> out;
      auto subscription = std::make_shared<Broadcast<QSet<QString>>::Subscription>(
          config->updates().listen([out, config, key](const QSet<QString>& keys) mutable {
            if (keys.contains(key)) out.add(config->flag(key));
          }));
      // A Broadcast keeps nothing for later listeners: the first value goes out once the entry listens.
      Scheduler::microtask([out, config, key]() mutable { out.add(config->flag(key)); });
      // The listener is cancelled before the stream closes, so a later update has no closed stream
      // to add to.
      ref.onDispose([subscription, out]() mutable {
        subscription->cancel();
        out.close();
      });
      return out;
    }).autoDispose();

const Provider<bool> discoverButtonOnProvider = Provider<bool>("discoverButtonOnProvider", [](Ref& ref) {
  return ref.watch(remoteFlagProvider(QStringLiteral("discover_button_enabled"))).valueOr(true);
});

}  // namespace vemba
