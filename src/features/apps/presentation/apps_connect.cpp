/*
 * Runs a connect attempt from the back-end request, through the consent page, to the analytics
 * event that closes it. connectInApp asks connect for an address and hands it to openConsent,
 * which opens the page, reloads the app list and works out the result from both.
 * AccountsNotifier::addAnother follows the same path for one more account and finds it by
 * comparing account ids before and after. AppsNotifier takes a build guard before it waits and
 * tests it before it reloads the list.
 */
#include <QPointer>
#include <QSet>

#include "core/analytics/analytics_provider.h"
#include "core/analytics/track_product_event.h"
#include "core/async/clock.h"
#include "core/async/completer.h"
#include "core/async/fire_and_log.h"
#include "features/apps/data/apps_api.h"
#include "features/apps/domain/app_errors.h"
#include "features/apps/presentation/apps_notifier.h"
#include "features/apps/presentation/consent_page.h"

namespace vemba {

namespace {

using Slugs = std::optional<QStringList>;

// "Before" of one attempt: known at once when a list is held, otherwise once the list first loads
// (none when that load fails or the consent step ended first).
struct ConnectAttempt {
  // Completed once per attempt, by openConsent or by settleBeforeOnLoad. The start event and the
  // result both wait on it, so both carry the same value.
  Completer<Slugs> before;
  // A list that loads after the consent step may hold the new app already, so it no longer counts
  // as "before".
  bool consentDone = false;
};

QStringList linkedOf(const QList<ConnectedApp>& apps) {
  QStringList out;
  for (const ConnectedApp& app : apps)
    if (app.connected) out.append(app.slug);
  return out;
}

// Runs detached beside openConsent, so it shares ownership of the attempt instead of referring to
// that coroutine's frame.
QCoro::Task<> settleBeforeOnLoad(std::shared_ptr<ConnectAttempt> attempt, QCoro::Task<QList<ConnectedApp>> loaded) {
  Slugs before;
  try {
    QList<ConnectedApp> apps = co_await std::move(loaded);
    if (!attempt->consentDone) before = linkedOf(apps);
  } catch (...) {
  }
  // Reached on success and on failure alike; without it reportStartOnce and openConsent would wait
  // forever.
  attempt->before.complete(before);
}

// Holds the start event back until "before" is settled, while the consent page is already opening.
// Nobody awaits it, so it owns its arguments.
QCoro::Task<> reportStartOnce(std::shared_ptr<Analytics> analytics, std::shared_ptr<ConnectAttempt> attempt,
                              std::optional<QString> slug, AppEntry entry) {
  Slugs before = co_await attempt->before.future();
  track(*analytics, QStringLiteral("app_connect_started"), connectEventProperties(slug, before, entry));
}

void reportResult(Analytics& analytics, const std::optional<QString>& slug, const Slugs& before, AppEntry entry,
                  const Slugs& after, ConnectResult result, const QDateTime& startedAt,
                  const std::exception_ptr& error = nullptr) {
  Json properties = connectEventProperties(slug, before, entry, after, nameOf(result));
  if (error) properties["error"] = errorKind(error).toStdString();
  properties.update(connectTiming(result == ConnectResult::connected, Clock::current().now(), startedAt));
  track(analytics, QStringLiteral("app_connect_result"), std::move(properties));
}

QSet<QString> idsOf(const QList<Account>& accounts) {
  QSet<QString> ids;
  for (const Account& account : accounts) ids.insert(account.id);
  return ids;
}

}  // namespace

// Empty and none differ: empty means a list is held with nothing connected in it.
std::optional<QStringList> AppsNotifier::linkedSlugs() const {
  if (!hasState() || !state().hasValue()) return std::nullopt;
  return linkedOf(*state().value());
}

QCoro::Task<std::optional<QString>> AppsNotifier::connect(QString slug) {
  auto api = ref().read(appsApiProvider);
  const auto t = buildGuard();
  ConnectStart start = co_await api->connect(slug);
  // A reply with neither the flag nor an address ends like a connected one: the list is reloaded
  // and none is returned.
  if (!start.alreadyConnected && !start.url.isEmpty()) co_return std::optional<QString>(start.url);
  if (t) co_await refresh();
  co_return std::nullopt;
}

// Tracks the start event itself in the two cases that do not reach openConsent, a failed request
// and a missing address; otherwise openConsent tracks it.
QCoro::Task<ConnectResult> AppsNotifier::connectInApp(QString slug, AppEntry entry) {
  const QDateTime started = Clock::current().now();
  const Slugs before = linkedSlugs();
  auto analytics = ref().read(analyticsProvider);
  std::optional<QString> url;
  std::exception_ptr failure;
  try {
    url = co_await connect(slug);
  } catch (...) {
    // Kept and raised again further down, so both events go out first.
    failure = std::current_exception();
  }
  if (failure) {
    track(*analytics, QStringLiteral("app_connect_started"), connectEventProperties(slug, before, entry));
    reportResult(*analytics, slug, before, entry, linkedSlugs(), ConnectResult::failed, started, failure);
    std::rethrow_exception(failure);
  }
  if (!url) {
    track(*analytics, QStringLiteral("app_connect_started"), connectEventProperties(slug, before, entry));
    reportResult(*analytics, slug, before, entry, linkedSlugs(), ConnectResult::alreadyConnected, started);
    co_return ConnectResult::alreadyConnected;
  }
  // Passing the start time on makes the measured time include the connect request.
  co_return co_await openConsent(*url, slug, entry, started);
}

// Without a slug connectedNow stays false, and the result rests on the page's outcome.
QCoro::Task<ConnectResult> AppsNotifier::openConsent(QString url, std::optional<QString> slug, AppEntry entry,
                                                     std::optional<QDateTime> startedAt) {
  const QDateTime started = startedAt.value_or(Clock::current().now());
  auto analytics = ref().read(analyticsProvider);
  std::shared_ptr<ConsentPage> page = ref().read(consentPageProvider);
  const auto t = buildGuard();
  auto attempt = std::make_shared<ConnectAttempt>();
  // With a list held the value is fixed now; otherwise the first load supplies it in the
  // background and the page does not wait for it.
  if (const Slugs now = linkedSlugs())
    attempt->before.complete(now);
  else
    fireAndLog(settleBeforeOnLoad(attempt, ref().future(appsProvider)), QStringLiteral("[apps] connect before"));
  fireAndLog(reportStartOnce(analytics, attempt, slug, entry), QStringLiteral("[apps] connect start"));

  const ConsentOutcome outcome = page ? co_await page->open(url) : ConsentOutcome::failed;
  // Set before the reload: a list landing during refresh may show the new app and must not be
  // taken for the one before.
  attempt->consentDone = true;
  if (t) co_await refresh();
  bool connectedNow = false;
  // refresh does not raise, so after a failed reload this looks at the list still held.
  if (t && slug && hasState() && state().hasValue())
    for (const ConnectedApp& app : *state().value())
      if (app.slug == *slug && app.connected) connectedNow = true;
  const ConnectResult result = connectResultOf(outcome, slug, connectedNow);
  const Slugs before = co_await attempt->before.future();
  reportResult(*analytics, slug, before, entry, t ? linkedSlugs() : std::nullopt, result, started);
  co_return result;
}

// Finds the new account by difference: ids {a, b} before and {a, b, c} after give c's address with
// `added`.
QCoro::Task<std::pair<std::optional<QString>, AddAccountOutcome>> AccountsNotifier::addAnother(QString slug,
                                                                                               AppEntry entry) {
  using Result = std::pair<std::optional<QString>, AddAccountOutcome>;
  const QDateTime started = Clock::current().now();
  auto analytics = ref().read(analyticsProvider);
  auto api = ref().read(appsApiProvider);
  std::shared_ptr<ConsentPage> page = ref().read(consentPageProvider);
  std::shared_ptr<AppsNotifier> apps = ref().read(appsProvider.notifier());
  const auto t = buildGuard();
  // A raised failure does not come through here but through the event after the catch, which has
  // the error kind and no timing.
  auto report = [&](AddAccountOutcome outcome) {
    Json properties{{"app", slug.toStdString()},
                    {"source", wireName(entry).toStdString()},
                    {"outcome", nameOf(outcome).toStdString()}};
    properties.update(connectTiming(outcome == AddAccountOutcome::added, Clock::current().now(), started));
    track(*analytics, QStringLiteral("app_account_added"), std::move(properties));
  };
  // QCoro tasks start when called, so both reloads are under way before the first is awaited. The
  // captures live in the lambda object, which must outlast the task; it does, as a local of the
  // coroutine that awaits it.
  auto refreshBoth = [this, apps]() -> QCoro::Task<> {
    QCoro::Task<> appsLoaded = apps->refresh();
    QCoro::Task<> accountsLoaded = refresh();
    co_await appsLoaded;
    co_await accountsLoaded;
  };
  std::exception_ptr failure;
  try {
    // Both lists settle first (a failed load counts as settled), so "before" is what the user saw.
    try {
      co_await ref().future(accountsProvider);
    } catch (...) {
    }
    try {
      co_await ref().future(appsProvider);
    } catch (...) {
    }
    if (!t) co_return Result{std::nullopt, AddAccountOutcome::failed};
    std::optional<QList<AccountRef>> refs;
    if (apps->hasState() && apps->state().hasValue())
      for (const ConnectedApp& app : *apps->state().value())
        if (app.slug == slug) refs = app.accounts;
    const QList<Account> held = hasState() && state().hasValue() ? *state().value() : QList<Account>();
    const QSet<QString> before = idsOf(accountsForApp(slug, held, refs));

    ConnectStart start = co_await api->connect(slug, true);
    // Only the address decides here; the alreadyConnected flag is not looked at.
    if (start.url.isEmpty()) {
      QCoro::Task<> reloaded = refreshBoth();
      co_await reloaded;
      report(AddAccountOutcome::alreadyConnected);
      co_return Result{std::nullopt, AddAccountOutcome::alreadyConnected};
    }
    const ConsentOutcome outcome = page ? co_await page->open(start.url) : ConsentOutcome::failed;
    QCoro::Task<> reloaded = refreshBoth();
    co_await reloaded;
    Result result{std::nullopt, AddAccountOutcome::notAdded};
    switch (outcome) {
      case ConsentOutcome::failed: result.second = AddAccountOutcome::failed; break;
      case ConsentOutcome::openedOutside: result.second = AddAccountOutcome::openedOutside; break;
      case ConsentOutcome::alreadyConnected: result.second = AddAccountOutcome::alreadyConnected; break;
      // A closed page is handled like a returned one: the reloaded lists tell whether an account
      // was added, and `notAdded` stands when they show no new id.
      case ConsentOutcome::returned:
      case ConsentOutcome::closed: {
        std::optional<QList<AccountRef>> nowRefs;
        if (apps->hasState() && apps->state().hasValue())
          for (const ConnectedApp& app : *apps->state().value())
            if (app.slug == slug) nowRefs = app.accounts;
        const QList<Account> nowHeld = hasState() && state().hasValue() ? *state().value() : QList<Account>();
        for (const Account& account : accountsForApp(slug, nowHeld, nowRefs)) {
          if (before.contains(account.id)) continue;
          result = Result{account.address, AddAccountOutcome::added};
          break;
        }
        break;
      }
    }
    report(result.second);
    co_return result;
  } catch (...) {
    failure = std::current_exception();
  }
  track(*analytics, QStringLiteral("app_account_added"),
        Json{{"app", slug.toStdString()},
             {"source", wireName(entry).toStdString()},
             {"outcome", "failed"},
             {"error", errorKind(failure).toStdString()}});
  std::rethrow_exception(failure);
}

// Hands the address to an external application, so success means that the page was opened, not
// that consent was given.
QCoro::Task<ConsentOutcome> ConsentSheet::open(QString url) {
  if (!consentAddressOk(url) || !launcher_) co_return ConsentOutcome::failed;
  // A local owner keeps the launcher alive while the coroutine is suspended.
  std::shared_ptr<UrlLauncher> launcher = launcher_;
  const bool opened = co_await launcher->open(QUrl(url.trimmed()), LaunchMode::externalApplication);
  co_return opened ? ConsentOutcome::openedOutside : ConsentOutcome::failed;
}

}  // namespace vemba
