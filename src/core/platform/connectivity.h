#pragma once

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "core/async/broadcast.h"
#include "core/platform/platform_registry.h"

namespace vemba {

// The kinds of network link the system reports; `none` alone means the device has no link.
enum class NetworkLink { wifi, ethernet, mobile, vpn, bluetooth, other, none };

QString toString(NetworkLink link);

// The device's network links: one check on demand, and `changes` whenever the set changes.
class Connectivity : public PlatformPlugin {
public:
  // Throws std::runtime_error when the system cannot tell.
  virtual QCoro::Task<QList<NetworkLink>> check() = 0;
  virtual Broadcast<QList<NetworkLink>> changes() = 0;
};

}  // namespace vemba
