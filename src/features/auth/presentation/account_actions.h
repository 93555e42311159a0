#pragma once

#include <QString>

#include <memory>

#include <QCoro/QCoroTask>

#include "core/container/container.h"

namespace vemba {

enum class SignOutReason { user, sessionRejected, accountDeleted };

// "SignOutReason.user".
QString toString(SignOutReason reason);

// The one way to sign out or delete the account: push unregistration, the identity sign-out and
// the forgetting of this account's local data.
class AccountActions {
public:
  explicit AccountActions(Container& container) : container_(&container) {}

  // Single-flight: a call while one runs returns at once.
  QCoro::Task<> signOut(SignOutReason reason = SignOutReason::user);
  // Fails with the delete request's error; the user then stays signed in.
  QCoro::Task<> deleteAccount();
  bool signingOut() const { return *signingOut_; }

private:
  QCoro::Task<> pushSignOut(SignOutReason reason);
  QCoro::Task<> forget(QString uid, SignOutReason reason);

  Container* container_;
  std::shared_ptr<bool> signingOut_ = std::make_shared<bool>(false);
};

extern const Provider<std::shared_ptr<AccountActions>> accountActionsProvider;

}  // namespace vemba
