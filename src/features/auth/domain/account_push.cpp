/*
 * Defaults the push hook to a null pointer, so readers must test it before calling.
 */
#include "features/auth/domain/account_push.h"

namespace vemba {

const Provider<std::shared_ptr<AccountPush>> accountPushProvider =
    Provider<std::shared_ptr<AccountPush>>("accountPushProvider", [](Ref&) { return std::shared_ptr<AccountPush>(); });

}  // namespace vemba
