#include "features/settings/presentation/me_provider.h"

#include "core/async/clock.h"
#include "core/container/state_error.h"
#include "core/network/connection_supervisor.h"
#include "core/network/network_exception.h"
#include "features/auth/domain/auth_providers.h"
#include "features/auth/presentation/account_access_provider.h"
#include "features/settings/data/settings_api.h"

namespace vemba {

namespace {

// Reads that overlap the access check's share its GET /v1/me.
QCoro::Task<AppUser> readAccount(std::shared_ptr<SingleFlight<AppUser>> reads, std::shared_ptr<SettingsApi> api) {
  return reads->run([api] { return api->me(); });
}

}  // namespace

const AsyncProvider<AppUser> meProvider =
    AsyncProvider<AppUser>("meProvider", [](Ref& ref) -> QCoro::Task<AppUser> {
      const std::optional<QString> uid = ref.watch(currentUidProvider);
      if (!uid) throw StateError(QStringLiteral("No one is signed in."));
      auto api = ref.watch(settingsApiProvider);
      auto reads = ref.watch(meReadsProvider);
      bool retry = false;
      try {
        QCoro::Task<AppUser> first = readAccount(reads, api);
        co_return co_await std::move(first);
      } catch (const NetworkException&) {
        retry = true;
      }
      // A dropped connection on the first try gets one more after a short pause; any other failure is final.
      if (retry) co_await Clock::current().sleep(std::chrono::seconds(2));
      QCoro::Task<AppUser> second = readAccount(reads, api);
      co_return co_await std::move(second);
    }).autoDispose();

namespace {

// The supervisor reads the record again after the connection comes back.
const bool supervisorTargetsRegistered = [] {
  SupervisorTargets& targets = registeredSupervisorTargets();
  targets.reloadAccount = [](Container& c) {
    if (c.exists(meProvider)) c.invalidate(meProvider);
  };
  targets.reloadAccountIfFailed = [](Container& c) {
    if (c.exists(meProvider) && c.read(meProvider).hasError()) c.invalidate(meProvider);
  };
  return true;
}();

}  // namespace

}  // namespace vemba
