/*
 * Carries out sign-out and account deletion, and decides what a server rejection leads to. signOut
 * unregisters the device, signs out of the identity service and then forgets the local data, in
 * that order, because the first step acts for the signed-in user. A failed push step is logged and
 * passed over; a failed identity sign-out is rethrown only after the forgetting.
 */
#include "features/auth/presentation/account_actions.h"

#include "core/async/fire_and_log.h"
#include "core/async/time_limit.h"
#include "core/network/api_providers.h"
#include "core/utils/debug_log.h"
#include "features/auth/data/account_api.h"
#include "features/auth/data/account_data.h"
#include "features/auth/domain/account_push.h"
#include "features/auth/domain/auth_providers.h"
#include "features/auth/presentation/account_access_provider.h"
#include "features/browser/data/frame_stores.h"

namespace vemba {
namespace {

constexpr Duration kPushLimit = std::chrono::seconds(10);

// A refused session signs out; an account the server holds back keeps its session and shows why.
void applySessionRejection(Container& container, SessionRejection rejection) {
  if (rejection == SessionRejection::unauthorized) {
    debugLog(QStringLiteral("[auth] the server refused this session; signing out"));
    fireAndLog(container.read(accountActionsProvider)->signOut(SignOutReason::sessionRejected),
               QStringLiteral("[auth] sign-out"));
    return;
  }
  container.read(accountAccessProvider.notifier())->heldBack(rejection);
}

// The constructor alone does the work: it registers the function when the globals of this source
// are initialised.
const SessionRejectionRules sessionRejectionRules(&applySessionRejection);

}  // namespace

QString toString(SignOutReason reason) {
  switch (reason) {
    case SignOutReason::sessionRejected: return QStringLiteral("SignOutReason.sessionRejected");
    case SignOutReason::accountDeleted: return QStringLiteral("SignOutReason.accountDeleted");
    case SignOutReason::user: break;
  }
  return QStringLiteral("SignOutReason.user");
}

QCoro::Task<> AccountActions::pushSignOut(SignOutReason reason) {
  std::shared_ptr<AccountPush> push = container_->read(accountPushProvider);
  if (!push) co_return;
  try {
    // The limit keeps an unanswered request from holding up the sign-out for more than 10 seconds.
    co_await withTimeout(push->unregisterDevice(), kPushLimit);
  } catch (...) {
    debugLog(QStringLiteral("[auth] push sign-out failed (") + toString(reason) + QStringLiteral("): ") +
             errorText(std::current_exception()));
  }
}

QCoro::Task<> AccountActions::forget(QString uid, SignOutReason reason) {
  Container* container = container_;
  try {
    co_await container->read(accountDataProvider)->forget(uid, reason == SignOutReason::accountDeleted);
  } catch (...) {
    debugLog(QStringLiteral("[auth] forgetting the account on this machine failed: ") +
             errorText(std::current_exception()));
  }
  // Stands outside the try, so the frames are emptied even when forgetting the other data failed.
  co_await container->read(frameStoresProvider)->empty(VembaFrameCacheManager::keyFor(uid));
}

QCoro::Task<> AccountActions::signOut(SignOutReason reason) {
  if (*signingOut_) co_return;
  // A copy of the shared pointer keeps the flag itself valid across the awaits, whatever happens
  // to this object meanwhile.
  auto flag = signingOut_;
  *flag = true;
  Container* container = container_;
  // Read now, since after the sign-out there is no current uid to forget by.
  const std::optional<QString> uid = container->read(currentUidProvider);
  // For a deletion, deleteAccount has already run the push step, before the account went.
  if (reason != SignOutReason::accountDeleted) co_await pushSignOut(reason);
  std::exception_ptr failure;
  try {
    std::shared_ptr<AuthService> auth = container->read(authServiceProvider);
    co_await auth->signOut();
  } catch (...) {
    failure = std::current_exception();
  }
  *flag = false;
  if (uid) co_await forget(*uid, reason);
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> AccountActions::deleteAccount() {
  AccountApi api(container_->read(apiClientProvider));
  // Comes before the delete request, while there is still an account to unregister the device for.
  co_await pushSignOut(SignOutReason::accountDeleted);
  // An error here leaves the coroutine before signOut, so the session and the local data stay.
  co_await api.deleteAccount();
  co_await signOut(SignOutReason::accountDeleted);
}

const Provider<std::shared_ptr<AccountActions>> accountActionsProvider = Provider<std::shared_ptr<AccountActions>>(
    "accountActionsProvider", [](Ref& ref) { return std::make_shared<AccountActions>(ref.container()); });

}  // namespace vemba
