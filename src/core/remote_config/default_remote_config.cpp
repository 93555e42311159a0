/*
 * Supplies the switch values that hold without a remote service; a key missing from the table
 * reads as false.
 */
#include "core/remote_config/default_remote_config.h"

namespace vemba {

const QHash<QString, bool>& remoteConfigDefaults() {
  static const QHash<QString, bool> defaults{{QStringLiteral("discover_button_enabled"), true}};
  return defaults;
}

bool DefaultRemoteConfig::flag(const QString& key) const { return remoteConfigDefaults().value(key, false); }

}  // namespace vemba
