#pragma once

#include <QString>

#include <optional>

#include "core/async/single_flight.h"
#include "core/container/container.h"
#include "core/network/api_providers.h"
#include "features/auth/domain/app_user.h"
#include "core/network/session_rejection.h"
#include "features/auth/domain/account_access.h"
#include "features/auth/domain/auth_providers.h"

namespace vemba {

// The signed-in account's access state: cached per user, refreshed in the background, held back
// at once when the server refuses the session, and redeeming a pending invitation code.
class AccountAccessNotifier : public AsyncNotifier<AccountAccess> {
public:
  static QString storageKey(const QString& uid) { return QStringLiteral("vemba.access.") + uid; }

  QCoro::Task<AccountAccess> build() override;
  // Never fails; a failed refresh keeps any known value.
  QCoro::Task<> refresh();
  // Fails with the request's error, touching nothing.
  QCoro::Task<> redeemInvite(QString code);
  void heldBack(SessionRejection rejection);
  // The application came back to the foreground.
  void resumed();

private:
  QCoro::Task<AccountAccess> fetch(QString uid);
  QCoro::Task<std::optional<AccountAccess>> redeemPendingInvite();
  std::optional<AccountAccess> readCache(const QString& uid);
  void writeCache(const QString& uid, const AccountAccess& access);
  bool stillFor(const QString& uid) const { return mounted() && uid_ == uid; }

  std::optional<QString> uid_;
};

extern const NotifierProvider<AccountAccessNotifier> accountAccessProvider;

// The reads of the account record (GET /v1/me) under way for the signed-in user: a reader that comes
// while one is on its way shares its answer, so the access check and the account screens ask once.
extern const Provider<std::shared_ptr<SingleFlight<AppUser>>> meReadsProvider;

// GET /v1/me, shared with any read of it still under way.
QCoro::Task<AppUser> readMe(std::shared_ptr<SingleFlight<AppUser>> reads, std::shared_ptr<ApiClient> api);

}  // namespace vemba
