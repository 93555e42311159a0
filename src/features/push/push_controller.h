#pragma once

#include <memory>

#include <QCoro/QCoroTask>

#include "core/container/container.h"

namespace vemba {

// Push registration of this device. This desktop build has no push service yet: signing out of it
// finishes at once.
class PushController {
public:
  virtual ~PushController() = default;
  // Unregisters this device's push token for the signed-in user.
  virtual QCoro::Task<> signOut() { co_return; }
};

inline const auto pushControllerProvider = Provider<std::shared_ptr<PushController>>(
    "pushControllerProvider", [](Ref&) { return std::make_shared<PushController>(); });

}  // namespace vemba
