#pragma once

#include <QSet>
#include <QString>

#include "core/async/broadcast.h"

namespace vemba {

// Remote feature switches with built-in defaults.
class RemoteConfig {
public:
  virtual ~RemoteConfig() = default;

  // The switch's current value; never fails.
  virtual bool flag(const QString& key) const = 0;
  // Each event names keys whose values may have changed; flag() already returns the new values.
  virtual Broadcast<QSet<QString>>& updates() = 0;
};

}  // namespace vemba
