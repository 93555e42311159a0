/*
 * Keeps the two halves of call forwarding and dials its codes. The number and set-up live on the
 * server and pass through CallsApi, while the on/off switch lives in the local preference store.
 * Both notifiers watch the current user, so a change of user rebuilds them. The dialler holds no
 * state beyond its launcher and reports whether a code could be handed over.
 */
#include "features/calls/data/forward_setup.h"

#include "core/analytics/analytics_provider.h"
#include "core/analytics/track_product_event.h"
#include "core/async/fire_and_log.h"
#include "core/network/api_exception.h"
#include "core/platform/shared_preferences_provider.h"
#include "features/auth/domain/auth_providers.h"
#include "features/calls/data/calls_api.h"

namespace vemba {

QCoro::Task<ForwardSetup> ForwardSetupNotifier::build() {
  // Without a signed-in user the empty set-up is answered and no request is made.
  if (!ref().watch(currentUidProvider)) co_return ForwardSetup();
  std::shared_ptr<CallsApi> api = ref().watch(callsApiProvider);
  const AbortSignal abort = ref().abortSignal();
  std::exception_ptr failure;
  try {
    co_return co_await api->forwardSetup(abort);
  } catch (const ApiException& e) {
    if (e.statusCode() == 404) co_return ForwardSetup();
    failure = std::current_exception();
  } catch (...) {
    failure = std::current_exception();
  }
  // Reached only with failure set, since the try block and the 404 branch both return. The
  // exception goes on with its own type, so callers can still tell an API error from others.
  std::rethrow_exception(failure);
}

QCoro::Task<> ForwardSetupNotifier::save(QString phone) {
  // The guard and both providers are taken before the first wait, because this auto-disposed
  // notifier may be rebuilt or gone when the reply arrives.
  auto alive = buildGuard();
  std::shared_ptr<CallsApi> api = ref().read(callsApiProvider);
  std::shared_ptr<Analytics> analytics = ref().read(analyticsProvider);
  const QString saved = co_await api->setForwardNumber(std::move(phone));
  track(*analytics, QStringLiteral("call_forward_number_saved"));
  // The number is saved and the event tracked by now, whatever became of the notifier; only the
  // state change is skipped.
  if (!alive) co_return;
  // If the set-up never loaded, the saved number is put into an empty one.
  const ForwardSetup current = state().value().value_or(ForwardSetup());
  setState(AsyncValue<ForwardSetup>::data(current.withPhone(saved)));
}

const NotifierProvider<ForwardSetupNotifier> forwardSetupProvider =
    NotifierProvider<ForwardSetupNotifier>("forwardSetupProvider").autoDispose();

std::optional<bool> ForwardingSwitch::build() {
  // Kept for set, which must store under the same user this value was built for.
  uid_ = ref().watch(currentUidProvider);
  std::shared_ptr<PreferenceStore> store = ref().watch(sharedPreferencesProvider);
  if (!uid_ || !store) return std::nullopt;
  return store->getBool(storageKey(*uid_));
}

void ForwardingSwitch::set(bool on) {
  // The state changes first, so watchers don't wait for the write. Without a user or store the
  // value is shown but not kept.
  setState(on);
  std::shared_ptr<PreferenceStore> store = ref().read(sharedPreferencesProvider);
  if (!uid_ || !store) return;
  fireAndLog(store->setBool(storageKey(*uid_), on), QStringLiteral("forwarding switch"));
}

const NotifierProvider<ForwardingSwitch> forwardingOnProvider = NotifierProvider<ForwardingSwitch>("forwardingOnProvider");

QUrl PlatformForwardDialer::telUrl(const QString& code) {
  QString escaped = code;
  // A bare "#" would start the URL's fragment and drop out of the number: "*21*555#" becomes
  // "tel:*21*555%23". Nothing else is escaped, and StrictMode makes the URL invalid rather than
  // mending other bad characters.
  escaped.replace(QLatin1Char('#'), QStringLiteral("%23"));
  return QUrl(QStringLiteral("tel:") + escaped, QUrl::StrictMode);
}

QCoro::Task<bool> PlatformForwardDialer::canDial() {
  std::shared_ptr<UrlLauncher> launcher = launcher_;
  if (!launcher) co_return false;
  // The bare scheme asks whether anything handles such links at all, before there is a code to
  // dial.
  co_return co_await launcher->canOpen(QUrl(QStringLiteral("tel:")));
}

QCoro::Task<DialResult> PlatformForwardDialer::dial(QString code) {
  std::shared_ptr<UrlLauncher> launcher = launcher_;
  if (!launcher) co_return DialResult::unsupported;
  const QUrl url = telUrl(code);
  if (!co_await launcher->canOpen(url)) co_return DialResult::unsupported;
  const bool handed = co_await launcher->open(url, LaunchMode::externalNonBrowserApplication);
  // tried means that the launcher took the link, not that a call was made.
  co_return handed ? DialResult::tried : DialResult::unsupported;
}

const Provider<std::shared_ptr<ForwardDialer>> forwardDialerProvider =
    Provider<std::shared_ptr<ForwardDialer>>("forwardDialerProvider", [](Ref& ref) {
      return std::shared_ptr<ForwardDialer>(std::make_shared<PlatformForwardDialer>(ref.watch(urlLauncherProvider)));
    });

const Provider<std::shared_ptr<OwnNumber>> ownNumberProvider = Provider<std::shared_ptr<OwnNumber>>(
    "ownNumberProvider", [](Ref&) { return std::shared_ptr<OwnNumber>(std::make_shared<PlatformOwnNumber>()); });

}  // namespace vemba
