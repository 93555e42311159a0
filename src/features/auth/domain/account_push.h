#pragma once

#include <memory>

#include <QCoro/QCoroTask>

#include "core/container/container.h"

namespace vemba {

// What the account's steps ask of push notifications, which build on the session: the push feature
// gives its controller at start-up (`accountPushOverride`). Without one, there is nothing to ask for
// and no device to unregister.
class AccountPush {
public:
  virtual ~AccountPush() = default;
  // Asks for the permission to show pushes, where it is still undecided.
  virtual QCoro::Task<> askPermission() = 0;
  // Unregisters this device for the signed-in user (sign-out's push step).
  virtual QCoro::Task<> unregisterDevice() = 0;
};

extern const Provider<std::shared_ptr<AccountPush>> accountPushProvider;

}  // namespace vemba
