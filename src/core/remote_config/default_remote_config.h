#pragma once

#include <QHash>

#include "core/remote_config/remote_config.h"

namespace vemba {

// The built-in switch defaults, shared by every RemoteConfig.
const QHash<QString, bool>& remoteConfigDefaults();

// Only the built-in defaults; its updates never emit. Used when the remote service is not started.
class DefaultRemoteConfig : public RemoteConfig {
public:
  bool flag(const QString& key) const override;
  Broadcast<QSet<QString>>& updates() override { return updates_; }

private:
  Broadcast<QSet<QString>> updates_;
};

}  // namespace vemba
