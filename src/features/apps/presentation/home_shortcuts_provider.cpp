/*
 * Chooses the home shortcuts, keeps them for a rotation period and reports when they are shown or
 * tapped. HomeShortcutsNotifier starts from the stored rotation, waits for its watched inputs,
 * rotates among the candidates, stores a changed result and arranges its own rebuild for the
 * period's end and for app resume. ConnectorOrderNotifier supplies the order used for this.
 * ShortcutReporter shares its set of sent keys with the running requests, so an event is not
 * repeated within a rotation unless its request failed in a way worth retrying.
 */
#include "features/apps/presentation/home_shortcuts_provider.h"

#include <QPointer>

#include "core/async/clock.h"
#include "core/async/fire_and_log.h"
#include "core/network/api_exception.h"
#include "core/network/connection_supervisor.h"
#include "core/platform/shared_preferences_provider.h"
#include "core/utils/debug_log.h"
#include "core/utils/error_text.h"
#include "core/utils/json_helpers.h"
#include "features/apps/presentation/apps_notifier.h"
#include "features/auth/domain/auth_providers.h"
#include "features/calls/data/forward_setup.h"
#include "features/connections/presentation/connections_notifier.h"
#include "features/signin/presentation/browser_sign_in_notifier.h"
#include "features/settings/presentation/settings_lists.h"

namespace vemba {

namespace {

// Rethrows to inspect the type. A status of 404 gives true; 503, or an exception that is not an
// ApiException, gives false.
bool rejectedForGood(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const ApiException& e) {
    return e.statusCode() >= 400 && e.statusCode() <= 499;
  } catch (...) {
  }
  return false;
}

// The set of sent keys is shared with the reporter, so keys removed here can be sent again, and
// the set stays alive until the request ends.
QCoro::Task<> sendShortcutReport(std::shared_ptr<AppsApi> api, std::shared_ptr<QSet<QString>> sent,
                                 QList<AppsApi::ShortcutEvent> events, QStringList keys) {
  try {
    co_await api->reportShortcuts(events);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    debugLog(QStringLiteral("shortcut report: ") + errorText(error));
    // A refusal is final; anything else is offered again with the next report of the same rotation.
    if (!rejectedForGood(error))
      for (const QString& key : keys) sent->remove(key);
  }
}

}  // namespace

const Provider<std::shared_ptr<ShortcutRotationStore>> shortcutRotationStoreProvider(
    "shortcutRotationStoreProvider",
    [](Ref& ref) { return std::make_shared<ShortcutRotationStore>(ref.watch(sharedPreferencesProvider)); });

QCoro::Task<QStringList> ConnectorOrderNotifier::build() {
  // Watching the uid rebuilds the order on sign-in and sign-out; signed out, no request is made.
  if (!ref().watch(currentUidProvider)) co_return builtInConnectorOrder();
  std::shared_ptr<AppLifecycle> lifecycle = ref().read(appLifecycleProvider);
  if (lifecycle) {
    auto sub = std::make_shared<Broadcast<AppLifecycleState>::Subscription>(
        lifecycle->changes().listen([r = ref()](const AppLifecycleState& state) mutable {
          if (state != AppLifecycleState::resumed || !r.mounted()) return;
          fireAndLog(r.container().read(connectorOrderProvider.notifier())->refresh(), QStringLiteral("connector order"));
        }));
    // Without this cancel, each rebuild would leave another resume listener behind.
    ref().onDispose([sub] { sub->cancel(); });
  }
  co_return co_await read(std::nullopt);
}

QCoro::Task<QStringList> ConnectorOrderNotifier::read(std::optional<QStringList> fallback) {
  auto api = ref().read(appsApiProvider);
  try {
    std::optional<QStringList> order = co_await api->priority();
    // A successful answer that carries no order means the built-in one, even if a fallback was
    // given. The fallback serves only failed requests, which is how refresh keeps the current
    // order.
    co_return order.value_or(builtInConnectorOrder());
  } catch (...) {
    debugLog(QStringLiteral("connector order: ") + errorText(std::current_exception()));
  }
  co_return fallback.value_or(builtInConnectorOrder());
}

QCoro::Task<> ConnectorOrderNotifier::refresh() {
  if (!ref().read(currentUidProvider)) co_return;
  // Taken before the request and tested after it, so that a late answer can be dropped. An
  // unchanged order is not set again either.
  const auto t = buildGuard();
  std::optional<QStringList> current;
  if (hasState() && state().hasValue()) current = *state().value();
  QStringList next = co_await read(current);
  if (!t || next == current) co_return;
  setState(AsyncValue<QStringList>::data(std::move(next)));
}

std::optional<ShortcutRotation> ShortcutRotationStore::read(const QString& uid) const {
  if (!store_) return std::nullopt;
  const std::optional<QString> text = store_->getString(keyFor(uid));
  if (!text) return std::nullopt;
  // Exceptions are turned off for parsing: malformed text yields a discarded value, which fails
  // the object test and reads as nothing stored.
  const Json json = Json::parse(text->toStdString(), nullptr, false);
  if (!json.is_object()) return std::nullopt;
  return ShortcutRotation::fromJson(json);
}

QCoro::Task<> ShortcutRotationStore::write(QString uid, ShortcutRotation rotation) const {
  if (!store_) co_return;
  // The local copy keeps the preference store alive while the write is suspended, even if this
  // object goes away.
  std::shared_ptr<PreferenceStore> store = store_;
  co_await store->setString(keyFor(uid), QString::fromStdString(rotation.toJson().dump()));
}

void ShortcutReporter::shown(const QStringList& appIds, const QDateTime& since) {
  report(QStringLiteral("shown"), appIds, since);
}

void ShortcutReporter::tapped(const QString& appId, const QDateTime& since) {
  report(QStringLiteral("tapped"), {appId}, since);
}

void ShortcutReporter::report(const QString& kind, const QStringList& appIds, const QDateTime& since) {
  QList<AppsApi::ShortcutEvent> events;
  QStringList keys;
  for (const QString& id : appIds) {
    const QString key = kind + QStringLiteral(":") + id + QStringLiteral(":") + iso(since);
    if (sent_->contains(key)) continue;
    // Marked before sending, so a second report during the request is held back too. With the same
    // start time, reporting a and b, then b and c, sends only c the second time.
    sent_->insert(key);
    keys.append(key);
    events.append({id, kind, since});
  }
  if (events.isEmpty()) return;
  fireAndLog(sendShortcutReport(api_, sent_, std::move(events), std::move(keys)), QStringLiteral("shortcut report"));
}

HomeShortcuts HomeShortcutsNotifier::build() {
  const std::optional<QString> uid = ref().watch(currentUidProvider);
  if (!uid) return HomeShortcuts();
  std::shared_ptr<ShortcutRotationStore> store = ref().watch(shortcutRotationStoreProvider);
  std::shared_ptr<ShortcutReporter> reporter = ref().watch(shortcutReporterProvider);
  const std::optional<ShortcutRotation> stored = store->read(*uid);
  // Every input is watched before the early return below, so a change in any of them runs the
  // build again.
  const AsyncValue<QList<ConnectedApp>> apps = ref().watch(appsProvider);
  const AsyncValue<QList<SavedSession>> saved = ref().watch(savedSessionsProvider);
  const AsyncValue<QStringList> order = ref().watch(connectorOrderProvider);
  const AsyncValue<ConnectionList> connections = ref().watch(connectionsProvider);
  const AsyncValue<ForwardSetup> forwarding = ref().watch(forwardSetupProvider);
  // Until the inputs are in (or while they reload) the stored pair stands as it is.
  if (!apps.hasValue() || !order.hasValue() || apps.isLoading() || saved.isLoading() || connections.isLoading() ||
      forwarding.isLoading())
    return shortcutsOf(stored);

  const QDateTime now = ref().read(shortcutClockProvider)();
  ShortcutInputs inputs;
  // A failed list is as unknown as one still loading: nothing is offered on a guess.
  if (connections.isData()) inputs.hasConnections = !connections.value()->items.isEmpty();
  if (forwarding.isData()) inputs.forwardingOn = forwarding.value()->phone.has_value();
  // Left unset when saved sign-ins are disabled or have no value, so unlinkedConnectors can tell
  // that from an empty list.
  if (saved.hasValue() && ref().read(savedSessionsProvider.notifier())->enabled()) inputs.savedSessions = saved.value();
  const QStringList candidates = unlinkedConnectors(*apps.value(), inputs, *order.value());
  const ShortcutRotation next = rotateShortcuts(stored, now, *order.value(), candidates);
  // A rotation worked out without the saved sign-ins is shown but not stored, so an incomplete
  // view does not replace the stored pair.
  if ((!stored || !(next == *stored)) && saved.hasValue()) {
    // The lambda captures nothing and takes copies as parameters: those live in the coroutine
    // frame, while captures would vanish with the temporary lambda.
    QCoro::Task<> written = [](std::shared_ptr<ShortcutRotationStore> store, QString uid,
                               ShortcutRotation rotation) -> QCoro::Task<> {
      try {
        co_await store->write(uid, rotation);
      } catch (...) {
        debugLog(QStringLiteral("home shortcuts: ") + errorText(std::current_exception()));
      }
    }(store, *uid, next);
    fireAndLog(std::move(written), QStringLiteral("home shortcuts"));
  }
  // A period ending in 90 seconds gives 90000 ms; one that ended 5 seconds ago gives -5000, raised
  // to 0 so the rebuild comes at once.
  const qint64 left = std::max<qint64>(0, now.msecsTo(next.since.addSecs(kShortcutPeriodSeconds)));
  TimerHandle timer = Clock::current().startTimer(Duration(left), [r = ref()]() mutable {
    if (r.mounted()) r.invalidateSelf();
  });
  ref().onDispose([timer]() mutable { timer.cancel(); });
  if (std::shared_ptr<AppLifecycle> lifecycle = ref().read(appLifecycleProvider)) {
    auto sub = std::make_shared<Broadcast<AppLifecycleState>::Subscription>(
        lifecycle->changes().listen([r = ref()](const AppLifecycleState& state) mutable {
          // Rebuilding on resume catches a period that ended in the background without relying on
          // the timer.
          if (state == AppLifecycleState::resumed && r.mounted()) r.invalidateSelf();
        }));
    ref().onDispose([sub] { sub->cancel(); });
  }
  HomeShortcuts shown = shortcutsOf(next);
  // A site shown here drops out once its sign-in is saved: the list is read again when the sign-in ends.
  for (const ShortcutApp& app : shown.shortcuts) {
    if (!app.browserApp) continue;
    ref().listen(browserSignInProvider(app.browserApp->id),
                 [r = ref()](const std::optional<BrowserSignIn>& before, const BrowserSignIn& after) mutable {
                   // Only the step into done counts; further updates of a sign-in that was already
                   // done would otherwise reload the list again.
                   if (after.step != SignInStep::done || (before && before->step == SignInStep::done) || !r.mounted())
                     return;
                   fireAndLog(r.container().read(savedSessionsProvider.notifier())->refresh(),
                              QStringLiteral("saved sign-ins refresh"));
                 });
  }
  if (!shown.shortcuts.isEmpty()) {
    QStringList ids;
    for (const ShortcutApp& app : shown.shortcuts) ids.append(app.id);
    // Rebuilds within one rotation come through here again with the same start time, and the
    // reporter drops the ids it has already sent.
    reporter->shown(ids, next.since);
  }
  return shown;
}

// Provides a function instead of a time, so each call gets the current moment and an override can
// replace the clock.
const Provider<std::function<QDateTime()>> shortcutClockProvider = Provider<std::function<QDateTime()>>(
    "shortcutClockProvider", [](Ref&) -> std::function<QDateTime()> { return [] { return Clock::current().now(); }; });

const NotifierProvider<ConnectorOrderNotifier> connectorOrderProvider =
    NotifierProvider<ConnectorOrderNotifier>("connectorOrderProvider");

// Home's build and the tap handler both get their reporter here, so shown and tapped events share
// one record of sent keys.
const Provider<std::shared_ptr<ShortcutReporter>> shortcutReporterProvider =
    Provider<std::shared_ptr<ShortcutReporter>>("shortcutReporterProvider", [](Ref& ref) {
      return std::make_shared<ShortcutReporter>(ref.watch(appsApiProvider));
    });

const NotifierProvider<HomeShortcutsNotifier> homeShortcutsProvider =
    NotifierProvider<HomeShortcutsNotifier>("homeShortcutsProvider");

}  // namespace vemba
