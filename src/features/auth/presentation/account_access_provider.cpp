/*
 * Keeps the signed-in account's access state, from the cache first and the server after. build
 * answers with the cached value and refreshes behind it, or waits for fetch when there is none.
 * fetch reads the account record, redeems a pending invitation when a waitlisted account may do
 * so, and writes the cache; refresh and heldBack lead to it too. The user or the notifier can
 * change during an await, so fetch, refresh and redeemInvite take a lifetime guard before
 * suspending and test it afterwards.
 */
#include "features/auth/presentation/account_access_provider.h"

#include "core/async/fire_and_log.h"
#include "core/async/scheduler.h"
#include "core/network/api_exception.h"
#include "core/network/api_providers.h"
#include "core/network/connection_supervisor.h"
#include "core/platform/shared_preferences_provider.h"
#include "core/utils/debug_log.h"
#include "features/auth/data/account_api.h"
#include "features/auth/data/pending_invite.h"
#include "features/auth/domain/auth_providers.h"

namespace vemba {
namespace {

// An invite code admits an account: a log line shows only its start and length.
QString redacted(const QString& code) { return code.left(2) + QStringLiteral("… (%1 characters)").arg(code.size()); }

}  // namespace

QCoro::Task<AppUser> readMe(std::shared_ptr<SingleFlight<AppUser>> reads, std::shared_ptr<ApiClient> api) {
  return reads->run([api] { return AccountApi(api).me(); });
}

QCoro::Task<AccountAccess> AccountAccessNotifier::build() {
  const std::optional<QString> uid = ref().watch(currentUidProvider);
  // Stored before the early return, so that after a sign-out uid_ is empty and refresh,
  // redeemInvite and heldBack do nothing.
  uid_ = uid;
  if (!uid) co_return AccountAccess::active();

  if (std::shared_ptr<AppLifecycle> lifecycle = ref().read(appLifecycleProvider)) {
    auto subscription = std::make_shared<Broadcast<AppLifecycleState>::Subscription>(
        lifecycle->changes().listen([this, alive = lifetime().guard()](const AppLifecycleState& state) {
          if (alive && state == AppLifecycleState::resumed) resumed();
        }));
    ref().onDispose([subscription] { subscription->cancel(); });
  }

  if (std::optional<AccountAccess> cached = readCache(*uid)) {
    // Deferred so that the refresh does not start inside build; by the time it runs the user may
    // have changed, hence both checks.
    Scheduler::microtask([this, alive = lifetime().guard(), uid = *uid] {
      if (alive && stillFor(uid)) fireAndLog(refresh(), QStringLiteral("[auth] access refresh"));
    });
    co_return *cached;
  }
  co_return co_await fetch(*uid);
}

void AccountAccessNotifier::resumed() {
  if (!hasState()) return;
  // Only a known non-active state is asked about again, so a waitlisted user who comes back can
  // see an admission, while an active one causes no request.
  const std::optional<AccountAccess>& known = state().value();
  if (known && known->state != AccessState::active) fireAndLog(refresh(), QStringLiteral("[auth] access refresh"));
}

std::optional<AccountAccess> AccountAccessNotifier::readCache(const QString& uid) {
  std::shared_ptr<PreferenceStore> store = ref().read(sharedPreferencesProvider);
  if (!store) return std::nullopt;
  const std::optional<QString> text = store->getString(storageKey(uid));
  if (!text) return std::nullopt;
  // With exceptions turned off, broken text parses to a discarded value, which is not an object
  // and so counts as no cache.
  const Json json = Json::parse(text->toStdString(), nullptr, false);
  if (!json.is_object()) return std::nullopt;
  return AccountAccess::fromJson(json);
}

void AccountAccessNotifier::writeCache(const QString& uid, const AccountAccess& access) {
  std::shared_ptr<PreferenceStore> store = ref().read(sharedPreferencesProvider);
  if (!store) return;
  fireAndLog(store->setString(storageKey(uid), QString::fromStdString(access.toJson().dump())),
             QStringLiteral("[auth] access cache write failed"));
}

QCoro::Task<AccountAccess> AccountAccessNotifier::fetch(QString uid) {
  auto alive = lifetime().guard();
  QCoro::Task<AppUser> reading = readMe(ref().read(meReadsProvider), ref().read(apiClientProvider));
  AccountAccess access = (co_await std::move(reading)).access;
  // ref() must not be used once the notifier is gone, so the answer is returned without the
  // invitation and cache steps.
  if (!alive) co_return access;
  if (access.state == AccessState::waitlisted && access.canRedeemInvite) {
    std::optional<AccountAccess> redeemed = co_await redeemPendingInvite();
    if (!alive) co_return redeemed.value_or(access);
    if (redeemed) access = *redeemed;
  } else if (access.state == AccessState::active) {
    fireAndLog(PendingInvite::clear(ref().read(sharedPreferencesProvider)),
               QStringLiteral("[auth] clearing the invitation failed"));
  }
  // Filed under the uid the read began with, not uid_, which may have moved on during the awaits.
  writeCache(uid, access);
  co_return access;
}

QCoro::Task<std::optional<AccountAccess>> AccountAccessNotifier::redeemPendingInvite() {
  std::shared_ptr<PreferenceStore> store = ref().read(sharedPreferencesProvider);
  const std::optional<QString> code = PendingInvite::pending(store);
  if (!code) co_return std::nullopt;
  AccountApi api(ref().read(apiClientProvider));
  // Carried out of the handler because co_await is not allowed inside a catch block, and marking
  // the code below needs it.
  int status = 0;
  try {
    AppUser user = co_await api.redeemInvite(*code);
    fireAndLog(PendingInvite::clear(store), QStringLiteral("[auth] clearing the invitation failed"));
    co_return user.access;
  } catch (const ApiException& e) {
    status = e.statusCode();
  }
  // Only a 400 marks the code as refused; after another status, say 503, it stays unmarked. Either
  // way the caller keeps the access it had read.
  if (status == 400) co_await PendingInvite::markRefused(store, *code);
  debugLog(QStringLiteral("[auth] invite ") + redacted(*code) + QStringLiteral(" not redeemed: ") +
           QString::number(status));
  co_return std::nullopt;
}

QCoro::Task<> AccountAccessNotifier::refresh() {
  auto alive = lifetime().guard();
  if (!uid_) co_return;
  const QString uid = *uid_;
  std::exception_ptr failure;
  try {
    AccountAccess access = co_await fetch(uid);
    if (alive && stillFor(uid)) setState(AsyncValue<AccountAccess>::data(access));
    co_return;
  } catch (...) {
    failure = std::current_exception();
  }
  debugLog(QStringLiteral("[auth] access check failed: ") + errorText(failure));
  // An error replaces the state only when there is no value to show: a failed check leaves a
  // cached waitlisted state in place.
  if (alive && stillFor(uid) && !(hasState() && state().hasValue()))
    setState(AsyncValue<AccountAccess>::error(failure));
}

QCoro::Task<> AccountAccessNotifier::redeemInvite(QString code) {
  auto alive = lifetime().guard();
  if (!uid_) co_return;
  const QString uid = *uid_;
  AccountApi api(ref().read(apiClientProvider));
  AppUser user = co_await api.redeemInvite(code.trimmed());
  if (!alive) co_return;
  // Cached for the user who redeemed, even if another has signed in since; only the state depends
  // on who is current.
  writeCache(uid, user.access);
  if (stillFor(uid)) setState(AsyncValue<AccountAccess>::data(user.access));
}

void AccountAccessNotifier::heldBack(SessionRejection rejection) {
  if (!uid_) return;
  const AccessState next = rejection == SessionRejection::disabled ? AccessState::disabled : AccessState::waitlisted;
  const std::optional<AccountAccess> known = hasState() ? state().value() : std::nullopt;
  // A repeat of the known state ends here, so a run of refused requests does not start a refresh
  // for each.
  if (known && known->state == next) return;
  // Shown at once without reason or message, which the rejection does not carry; the refresh then
  // reads the full access from the server.
  setState(AsyncValue<AccountAccess>::data(AccountAccess{next, std::nullopt, std::nullopt, false}));
  fireAndLog(refresh(), QStringLiteral("[auth] access refresh"));
}

const NotifierProvider<AccountAccessNotifier> accountAccessProvider =
    NotifierProvider<AccountAccessNotifier>("accountAccessProvider");

const Provider<std::shared_ptr<SingleFlight<AppUser>>> meReadsProvider =
    Provider<std::shared_ptr<SingleFlight<AppUser>>>("meReadsProvider", [](Ref& ref) {
      // Watched only for the rebuild: a change of user or client gives a new SingleFlight, so
      // nobody joins a read begun for the previous user.
      ref.watch(currentUidProvider);
      ref.watch(apiClientProvider);
      return std::make_shared<SingleFlight<AppUser>>();
    });

}  // namespace vemba
