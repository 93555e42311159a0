#pragma once

#include <QString>

#include <memory>

#include "core/container/container.h"
#include "core/remote_config/remote_config_provider.h"

namespace vemba {

// One switch as a live boolean: its value at once, then again on every update naming the key.
inline const auto remoteFlagProvider =
    StreamProvider<bool>::family<QString>("remoteFlagProvider", [](Ref& ref, const QString& key) {
      std::shared_ptr<RemoteConfig> config = ref.watch(remoteConfigProvider);
      Broadcast<bool> out;
      auto subscription = std::make_shared<Broadcast<QSet<QString>>::Subscription>(
          config->updates().listen([out, config, key](const QSet<QString>& keys) mutable {
            if (keys.contains(key)) out.add(config->flag(key));
          }));
      // A Broadcast keeps nothing for later listeners: the first value goes out once the entry listens.
      Scheduler::microtask([out, config, key]() mutable { out.add(config->flag(key)); });
      ref.onDispose([subscription, out]() mutable {
        subscription->cancel();
        out.close();
      });
      return out;
    }).autoDispose();

// Whether the home screen's suggestions row shows its Discover button; the built-in default until
// the switch's stream has produced a value.
inline const auto discoverButtonOnProvider = Provider<bool>("discoverButtonOnProvider", [](Ref& ref) {
  return ref.watch(remoteFlagProvider(QStringLiteral("discover_button_enabled"))).valueOr(true);
});

}  // namespace vemba
