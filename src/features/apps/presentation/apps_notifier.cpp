/*
 * Keeps the signed-in user's apps, accounts and joined waiting lists, and sends changes to the
 * back-end. The build methods watch the user id and the API, so a change of either loads again,
 * while the actions only read them. Fetches and live changes can overlap, so both list notifiers
 * number them and use the numbers to drop stale replies. The app list lays newer events over a
 * late reply; the account list keeps the written list whole. An action awaits its request, tracks
 * it, and touches the state only if its build guard still holds.
 */
#include "features/apps/presentation/apps_notifier.h"

#include "core/analytics/analytics_provider.h"
#include "core/analytics/track_product_event.h"
#include "features/apps/data/apps_api.h"
#include "features/apps/domain/app_errors.h"
#include "features/auth/domain/auth_providers.h"
#include "features/settings/presentation/me_provider.h"

namespace vemba {

namespace {

using AppList = AsyncValue<QList<ConnectedApp>>;
using AccountList = AsyncValue<QList<Account>>;


}  // namespace

// Tests for data rather than for a value, so loading and failure both give false.
const Provider<bool> multiAccountOnProvider("multiAccountOnProvider", [](Ref& ref) {
  const AsyncValue<AppUser> me = ref.watch(meProvider);
  return me.isData() && me.value()->multiAccount;
});

// Works on its own copy and keeps positions: [a, b] with a new b stays [a, b], with c it becomes
// [a, b, c].
QList<ConnectedApp> upsertApp(QList<ConnectedApp> apps, const ConnectedApp& app) {
  for (ConnectedApp& existing : apps) {
    if (existing.slug == app.slug) {
      existing = app;
      return apps;
    }
  }
  apps.append(app);
  return apps;
}

QCoro::Task<QList<ConnectedApp>> AppsNotifier::build() {
  // Events kept from the previous build must not be laid over this list. The counters are not
  // reset, so numbers stay comparable with fetches still under way.
  fed_.clear();
  // Signed out (also for the moment a sign-out takes): nothing is asked for.
  if (!ref().watch(currentUidProvider)) co_return QList<ConnectedApp>();
  auto api = ref().watch(appsApiProvider);
  // Noted before the request: an event numbered above this came after the fetch began and may be
  // missing from the reply.
  const std::uint64_t since = events_;
  const std::uint64_t fetch = ++fetchesStarted_;
  const auto t = buildGuard();
  try {
    QList<ConnectedApp> apps = co_await api->list();
    if (t) fetchLanded_ = fetch;
    co_return withEventsSince(std::move(apps), since);
  } catch (...) {
    logAppError(AppAction::load, std::current_exception());
    throw;
  }
}

QCoro::Task<> AppsNotifier::refresh() {
  if (!ref().read(currentUidProvider)) co_return;
  const auto t = buildGuard();
  auto api = ref().read(appsApiProvider);
  const std::uint64_t since = events_;
  // Numbered at the start and compared on arrival: when fetch 5 lands before fetch 4, fetchLanded_
  // is 5 and reply 4 is dropped.
  const std::uint64_t fetch = ++fetchesStarted_;
  std::exception_ptr failure;
  try {
    QList<ConnectedApp> apps = co_await api->list();
    // A fetch that started later has already landed: this reply is older than what is shown.
    if (!t || fetch < fetchLanded_) co_return;
    fetchLanded_ = fetch;
    setState(AppList::data(withEventsSince(std::move(apps), since)));
    co_return;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!t) co_return;
  logAppError(AppAction::load, failure);
  if (!hasState() || !state().hasValue()) setState(AppList::error(failure));
}

QList<ConnectedApp> AppsNotifier::withEventsSince(QList<ConnectedApp> fetched, std::uint64_t since) {
  for (auto it = fed_.begin(); it != fed_.end();) {
    // With `since` at 3, an app fed as event 5 is laid over the reply and kept for later fetches,
    // while one fed as event 2 is erased.
    if (it->event > since) {
      fetched = upsertApp(std::move(fetched), it->app);
      ++it;
    } else {
      // The fetch began after this event, so it already holds it.
      it = fed_.erase(it);
    }
  }
  return fetched;
}

void AppsNotifier::upsert(const ConnectedApp& app) {
  if (!mounted() || !hasState()) return;
  // Recorded before the state is checked, so an event during a load is not lost. The insert
  // replaces an entry with the same slug, which leaves the newest event per app.
  fed_.insert(app.slug, Fed{++events_, app});
  // While a list loads (or another user's list is still shown) the event waits for the fetch.
  if (!state().isData()) return;
  setState(AppList::data(upsertApp(*state().value(), app)));
}

QCoro::Task<> AppsNotifier::disconnect(QString slug) {
  auto api = ref().read(appsApiProvider);
  auto analytics = ref().read(analyticsProvider);
  const auto t = buildGuard();
  co_await api->disconnect(slug);
  // Reached only when the request succeeded, and tracked before the guard is tested so that it
  // counts even if this build is over.
  track(*analytics, QStringLiteral("app_disconnected"), Json{{"app", slug.toStdString()}});
  if (!t) co_return;
  co_await refresh();
}

QCoro::Task<QList<Account>> AccountsNotifier::build() {
  if (!ref().watch(currentUidProvider)) co_return QList<Account>();
  auto api = ref().watch(accountsApiProvider);
  // Compared after the reply: a write in between, say from 2 to 3, makes the held list win.
  const std::uint64_t since = writes_;
  const std::uint64_t fetch = ++fetchesStarted_;
  const auto t = buildGuard();
  std::optional<QList<Account>> accounts;
  try {
    accounts = co_await api->list();
  } catch (...) {
    logAppError(AppAction::load, std::current_exception());
    throw;
  }
  if (t) fetchLanded_ = fetch;
  // An event that replaced the list while it loaded is newer than the reply.
  if (writes_ != since && hasState() && state().isData()) co_return QList<Account>(*state().value());
  // The API may answer without a list; that is taken as no accounts.
  co_return accounts.value_or(QList<Account>());
}

QCoro::Task<> AccountsNotifier::refresh() {
  if (!ref().read(currentUidProvider)) co_return;
  const auto t = buildGuard();
  auto api = ref().read(accountsApiProvider);
  const std::uint64_t since = writes_;
  const std::uint64_t fetch = ++fetchesStarted_;
  std::exception_ptr failure;
  try {
    std::optional<QList<Account>> accounts = co_await api->list();
    if (!t || fetch < fetchLanded_) co_return;
    // Counted as landed even when a write then discards the reply, so older fetches are dropped
    // too.
    fetchLanded_ = fetch;
    if (writes_ != since) co_return;
    // Set directly and not through write: a landed fetch must not count as a change, or a later
    // fetch already under way would discard its own newer reply.
    setState(AccountList::data(accounts.value_or(QList<Account>())));
    co_return;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!t) co_return;
  logAppError(AppAction::load, failure);
  if (!hasState() || !state().hasValue()) setState(AccountList::error(failure));
}

void AccountsNotifier::write(QList<Account> accounts) {
  // Raised with each local change, so a fetch under way finds its reply out of date.
  ++writes_;
  setState(AccountList::data(std::move(accounts)));
}

void AccountsNotifier::replaceAll(QList<Account> accounts) {
  if (!mounted()) return;
  write(std::move(accounts));
}

QCoro::Task<> AccountsNotifier::disconnect(QString id) {
  auto api = ref().read(accountsApiProvider);
  auto analytics = ref().read(analyticsProvider);
  const auto t = buildGuard();
  co_await api->disconnect(id);
  track(*analytics, QStringLiteral("app_account_disconnected"));
  if (!t) co_return;
  // Taken out locally first, so the account disappears without waiting for the reload and stays
  // out if that fails.
  if (hasState() && state().isData()) {
    QList<Account> kept = *state().value();
    kept.removeIf([&id](const Account& account) { return account.id == id; });
    write(std::move(kept));
  }
  // An app list nobody has opened yet loads fresh when first watched.
  std::shared_ptr<AppsNotifier> apps = ref().exists(appsProvider) ? ref().read(appsProvider.notifier()) : nullptr;
  // Started after the write above; begun earlier, its reply would be discarded as older than the
  // change. It runs alongside the app reload.
  QCoro::Task<> accountsLoaded = refresh();
  if (apps) {
    QCoro::Task<> appsLoaded = apps->refresh();
    co_await appsLoaded;
  }
  co_await accountsLoaded;
}

QCoro::Task<> AccountsNotifier::setGroup(QString id, AccountGroup group) {
  auto api = ref().read(accountsApiProvider);
  auto analytics = ref().read(analyticsProvider);
  const auto t = buildGuard();
  Account changed = co_await api->setGroup(id, group);
  track(*analytics, QStringLiteral("app_account_group_changed"),
        Json{{"group", AccountGroups::name(group).toStdString()}});
  if (!t) co_return;
  QList<Account> accounts = hasState() && state().hasValue() ? *state().value() : QList<Account>();
  // Matched by the id in the reply. No reload follows, as the back-end's version of the account is
  // already in hand.
  for (Account& account : accounts)
    if (account.id == changed.id) account = changed;
  write(std::move(accounts));
}

// Changes nothing locally; the reload brings the effect. A failed request raises before the event
// and the reload.
QCoro::Task<> AccountsNotifier::useFallback(QString id, QString app, QString use) {
  auto api = ref().read(accountsApiProvider);
  auto analytics = ref().read(analyticsProvider);
  const auto t = buildGuard();
  co_await api->useFallback(id, app, use);
  track(*analytics, QStringLiteral("app_fallback_used"), Json{{"app", app.toStdString()}});
  if (!t) co_return;
  co_await refresh();
}

QCoro::Task<> AccountsNotifier::stopFallback(QString id, QString app) {
  auto api = ref().read(accountsApiProvider);
  auto analytics = ref().read(analyticsProvider);
  const auto t = buildGuard();
  co_await api->stopFallback(id, app);
  track(*analytics, QStringLiteral("app_fallback_stopped"), Json{{"app", app.toStdString()}});
  if (!t) co_return;
  co_await refresh();
}

QCoro::Task<QSet<QString>> AppWaitlistNotifier::build() {
  if (!ref().watch(currentUidProvider)) co_return QSet<QString>();
  auto api = ref().watch(appsApiProvider);
  co_return co_await api->waitlisted();
}

QCoro::Task<> AppWaitlistNotifier::join(QString id) {
  auto api = ref().read(appsApiProvider);
  auto analytics = ref().read(analyticsProvider);
  const auto t = buildGuard();
  co_await api->joinWaitlist(id);
  track(*analytics, QStringLiteral("app_waitlist_joined"), Json{{"app", id.toStdString()}});
  if (!t) co_return;
  QSet<QString> ids = hasState() && state().hasValue() ? *state().value() : QSet<QString>();
  // A set, so joining twice leaves one entry.
  ids.insert(id);
  setState(AsyncValue<QSet<QString>>::data(std::move(ids)));
}

// The extern declarations in the header give these constants external linkage; a const at
// namespace scope is otherwise local to its file.
const NotifierProvider<AppsNotifier> appsProvider = NotifierProvider<AppsNotifier>("appsProvider");

const NotifierProvider<AccountsNotifier> accountsProvider = NotifierProvider<AccountsNotifier>("accountsProvider");

const NotifierProvider<AppWaitlistNotifier> appWaitlistProvider =
    NotifierProvider<AppWaitlistNotifier>("appWaitlistProvider");

}  // namespace vemba
