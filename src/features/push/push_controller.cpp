/*
 * Keeps push permission, token registration and presence in step with the signed-in user, and
 * takes the user to what a push points to. Each build resets the per-user state, subscribes to
 * gateway and lifecycle events and then starts the asynchronous part in a microtask. Because users
 * can change while a coroutine is suspended, coroutines check a lifetime guard, and several also
 * compare the generation they began with, before touching members. Tokens from start-up,
 * permission requests and refreshes all meet in registerToken, which drops duplicates. Foreground
 * messages and taps both go through pushLocation to find their place in the app.
 */
#include "features/push/push_controller.h"

#include <QLocale>
#include <QRegularExpression>

#include "core/analytics/analytics_provider.h"
#include "core/async/fire_and_log.h"
#include "core/async/scheduler.h"
#include "core/async/time_limit.h"
#include "core/network/connection_supervisor.h"
#include "core/platform/shared_preferences_provider.h"
#include "core/utils/debug_log.h"
#include "core/utils/json_helpers.h"
#include "features/auth/domain/auth_providers.h"
#include "features/auth/presentation/account_access_provider.h"
#include "features/conversations/presentation/thread_notifier.h"
#include "features/onboarding/presentation/onboarded_provider.h"

namespace vemba {

namespace {

// The key holds no uid, so the answer is shared by all users of this installation.
const QString kAskedKey = QStringLiteral("vemba.push.asked");

// Accepts 1 to 64 letters, digits, "_" or "-". The pattern ends in \z because $ would also match
// before a final line break and let "abc\n" through.
bool validId(const QString& id) {
  static const QRegularExpression rule(QStringLiteral("^[A-Za-z0-9_-]{1,64}\\z"));
  return rule.match(id).hasMatch();
}

// An app link as given, or an in-app path ("/c/abc?at=start") turned into one; none for anything
// else (web addresses, other schemes, relative paths).
std::optional<QUrl> linkOf(const std::optional<QString>& text) {
  const QString trimmed = text.value_or(QString()).trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  const QUrl uri(trimmed, QUrl::StrictMode);
  if (!uri.isValid()) return std::nullopt;
  if (uri.scheme() == u"vemba") return uri;
  // The authority check matters for "//host/x": it has no scheme and its path starts with a slash,
  // yet it names another host.
  if (!uri.scheme().isEmpty() || !uri.authority().isEmpty() || !uri.path().startsWith(u'/')) return std::nullopt;
  // Split while still encoded, so that an encoded slash (%2F) inside a segment does not count as a
  // separator.
  QStringList segments = uri.path(QUrl::FullyEncoded).split(u'/', Qt::SkipEmptyParts);
  if (segments.isEmpty()) return std::nullopt;
  QUrl link;
  link.setScheme(QStringLiteral("vemba"));
  link.setHost(QUrl::fromPercentEncoding(segments.takeFirst().toUtf8()));
  if (!segments.isEmpty()) link.setPath(u'/' + segments.join(u'/'), QUrl::TolerantMode);
  if (uri.hasQuery()) link.setQuery(uri.query(QUrl::FullyEncoded), QUrl::TolerantMode);
  if (!link.isValid()) return std::nullopt;
  return link;
}

// Gives a location only if the text under `key` forms a link and the app's routes recognise it, so
// an unrecognised link lets pushLocation go on to its next source.
std::optional<QString> knownLocation(const Json& data, const char* key, const PushRoutes& routes) {
  if (!routes.knownLocation) return std::nullopt;
  const std::optional<QUrl> link = linkOf(readStringOrNull(data, key));
  return link ? routes.knownLocation(*link) : std::nullopt;
}

}  // namespace

std::optional<QString> pushLocation(const Json& data, const PushRoutes& routes) {
  if (auto route = knownLocation(data, "route", routes)) return route;
  // The mere presence of "link" rules out "deeplink". With a web address in "link" and "/c/abc" in
  // "deeplink", linkOf rejects the first and the search moves straight on to "conversationId".
  const char* linkKey = data.is_object() && data.contains("link") ? "link" : "deeplink";
  if (auto link = knownLocation(data, linkKey, routes)) return link;
  const QString id = readStringOrNull(data, "conversationId").value_or(QString());
  if (validId(id) && routes.thread) return routes.thread(id);
  return std::nullopt;
}

// Runs again when a watched value changes. The returned state is provisional: start() fills in the
// real permission later.
PushState PushController::build() {
  const std::optional<QString> uid = ref().watch(currentUidProvider);
  gateway_ = ref().watch(messagingGatewayProvider);
  // Coroutines of an earlier build still hold the old number, and this step makes their later
  // comparisons fail.
  ++generation_;
  // A change of user without signing out: this device's token must not stay with the old user.
  if (previousUid_ && uid != previousUid_ && !signingOut_) {
    fireAndLog(gateway_->deleteToken(), QStringLiteral("[push] delete token failed"));
    fireAndLog(ref().read(analyticsProvider)->forgetPushToken(), QStringLiteral("[push] forget push token"));
  }
  previousUid_ = uid;
  uid_ = uid;
  signingOut_ = false;
  // These belong to the previous user. A kept registeredToken_ would make registerToken skip the
  // same device token for the new one.
  registeredToken_.reset();
  inFlightToken_.reset();
  lastPresence_.reset();
  // Leaves before any subscription is made, so no gateway or lifecycle event reaches a signed-out
  // controller.
  if (!uid) return PushState{PushPermission::unsupported, false};
  // Nothing per-user goes out before the account is known to be admitted (a new user's check is still
  // loading with the signed-out value).
  const bool admitted = ref().watch(accountAccessProvider.select([](const AsyncValue<AccountAccess>& access) {
    return access.isData() && access.value()->state == AccessState::active;
  }));
  if (!admitted) return PushState{PushPermission::undecided, false};

  // Shared pointers let the dispose callback below capture the subscriptions by copy and still
  // cancel the very ones made here.
  auto tokens = std::make_shared<Broadcast<QString>::Subscription>(gateway_->tokenRefreshes().listen(
      [this](const QString& token) { fireAndLog(registerToken(token), QStringLiteral("[push] register failed")); }));
  auto foreground = std::make_shared<Broadcast<PushMessage>::Subscription>(
      gateway_->foregroundMessages().listen([this](const PushMessage& message) { onForeground(message); }));
  auto opened = std::make_shared<Broadcast<PushMessage>::Subscription>(
      gateway_->openedMessages().listen([this](const PushMessage& message) { open(message); }));
  auto lifecycle = std::make_shared<Broadcast<AppLifecycleState>::Subscription>(
      ref().read(appLifecycleProvider)->changes().listen([this](const AppLifecycleState& state) {
        // Other lifecycle states report nothing, and the last reported presence stands.
        if (state == AppLifecycleState::resumed)
          reportPresence(true);
        else if (state == AppLifecycleState::hidden || state == AppLifecycleState::paused)
          reportPresence(false);
      }));
  // Finishing onboarding is one of the moments the product asks for notifications. Signing out also
  // reads as onboarded: only a change for the same signed-in user counts.
  ref().listen(onboardedProvider, [this, uid](const std::optional<bool>& before, const bool& now) {
    // An empty `before` does not equal false, so a first value without a predecessor does not
    // trigger the question.
    if (before == false && now && ref().read(currentUidProvider) == uid)
      fireAndLog(ask(), QStringLiteral("[push] ask after onboarding"));
  });
  // Without these cancellations a rebuild would leave the old listeners in place, and each event
  // would be handled once per build.
  ref().onDispose([tokens, foreground, opened, lifecycle] {
    tokens->cancel();
    foreground->cancel();
    opened->cancel();
    lifecycle->cancel();
  });
  const quint64 generation = generation_;
  auto alive = lifetime().guard();
  // Deferred because start() reads and sets the state, which exists only once build() has
  // returned. If another build comes first, the generation differs and only the newer start runs.
  Scheduler::microtask([this, alive, generation] {
    if (alive && generation == generation_) fireAndLog(start(), QStringLiteral("[push] start failed"));
  });
  return PushState{PushPermission::undecided, false};
}

// False without a store, too, so in that case the question counts as not yet asked.
bool PushController::asked() {
  auto prefs = ref().read(sharedPreferencesProvider);
  return prefs && prefs->getBool(kAskedKey).value_or(false);
}

// Reports presence, reads the permission, registers the token if granted, and last handles the tap
// that launched the app.
QCoro::Task<> PushController::start() {
  auto alive = lifetime().guard();
  const quint64 generation = generation_;
  const auto state = ref().read(appLifecycleProvider)->state();
  // An unknown lifecycle state is treated as being in front.
  if (!state || *state == AppLifecycleState::resumed) reportPresence(true);
  // A local copy, since a rebuild may replace gateway_ while this coroutine is suspended.
  auto gateway = gateway_;
  try {
    const PushPermission permission = co_await gateway->permission();
    if (!alive || generation != generation_) co_return;
    auto next = this->state();
    next.permission = permission;
    setState(next);
    if (permission == PushPermission::granted) {
      co_await registerNow();
      if (!alive || generation != generation_) co_return;
    }
    // Asked for whatever the permission is. The guard and generation are checked again after the
    // wait, so a tap is not opened for a build that has been replaced.
    if (auto tap = co_await gateway->launchTap(); tap && alive && generation == generation_) open(*tap);
  } catch (...) {
    if (alive) debugLog(QStringLiteral("[push] start failed: ") + errorText(std::current_exception()));
  }
}

// Fits ask() to the AccountPush interface, which has no use for the resulting permission.
QCoro::Task<> PushController::askPermission() {
  QCoro::Task<PushPermission> asking = ask();
  co_await std::move(asking);
}

// Prompts when the permission is undecided, or denied while the flag is not set; granted and
// unsupported go straight to the state update. For example, denied with no flag prompts once and
// sets the flag, and the next call with denied returns without a prompt. Failures are logged and
// answered with the permission last known.
QCoro::Task<PushPermission> PushController::ask() {
  auto alive = lifetime().guard();
  auto gateway = gateway_;
  try {
    PushPermission permission = co_await gateway->permission();
    if (!alive) co_return PushPermission::unsupported;
    if (permission == PushPermission::undecided || (permission == PushPermission::denied && !asked())) {
      if (auto prefs = ref().read(sharedPreferencesProvider)) {
        // Saved before the prompt, so that quitting while it is open still counts as having asked.
        co_await prefs->setBool(kAskedKey, true);
        if (!alive) co_return PushPermission::unsupported;
      }
      permission = co_await gateway->requestPermission();
      if (!alive) co_return PushPermission::unsupported;
    }
    auto next = state();
    next.permission = permission;
    setState(next);
    if (permission == PushPermission::granted) co_await registerNow();
    co_return permission;
  } catch (...) {
    if (!alive) co_return PushPermission::unsupported;
    debugLog(QStringLiteral("[push] permission failed: ") + errorText(std::current_exception()));
    co_return state().permission;
  }
}

// A message sent is both a moment to ask and a chance to retry: once the flag is set, a granted
// permission without a registration leads to another attempt.
QCoro::Task<> PushController::afterMessageSent() {
  if (!asked()) {
    co_await ask();
  } else if (state().permission == PushPermission::granted && !state().registered) {
    co_await registerNow();
  }
}

// Does not check the permission itself; the callers here do so first. A token that cannot be
// fetched is logged and leaves the state as it was.
QCoro::Task<> PushController::registerNow() {
  auto alive = lifetime().guard();
  auto gateway = gateway_;
  try {
    std::optional<QString> token = co_await gateway->token();
    if (!alive) co_return;
    co_await registerToken(token);
  } catch (...) {
    if (alive) debugLog(QStringLiteral("[push] token unavailable: ") + errorText(std::current_exception()));
  }
}

QCoro::Task<> PushController::registerToken(std::optional<QString> token) {
  // Ignores a missing token, one shorter than 10 characters, one already registered or being sent,
  // and any token while signed out. So when a refresh delivers the token that registerNow is just
  // sending, only one request goes out.
  if (!token || token->size() < 10 || token == registeredToken_ || token == inFlightToken_ || !uid_) co_return;
  auto alive = lifetime().guard();
  const quint64 generation = generation_;
  inFlightToken_ = token;
  auto api = ref().read(notificationsApiProvider);
  try {
    co_await api->registerDevice(QLocale().bcp47Name(), kPlatform, *token);
    // After a rebuild the token fields belong to the new build, so an old reply, good or bad, must
    // leave them alone.
    if (!alive || generation != generation_) co_return;
    registeredToken_ = token;
    auto next = state();
    next.registered = true;
    setState(next);
  } catch (...) {
    if (!alive || generation != generation_) co_return;
    debugLog(QStringLiteral("[push] register failed: ") + errorText(std::current_exception()));
  }
  // Reached after success and failure alike, so a failed token can be tried again. The comparison
  // keeps the mark of a newer token that started in the meantime.
  if (inFlightToken_ == token) inFlightToken_.reset();
}

// Takes the device off the back-end, then has analytics forget the token, and deletes it at the
// gateway last. The token is needed for the first step, so it is fetched before anything is
// deleted.
QCoro::Task<> PushController::signOut() {
  auto alive = lifetime().guard();
  // Set before the first wait, so that a rebuild caused by the user changing does not delete the
  // token a second time. The next build() clears it.
  signingOut_ = true;
  auto gateway = gateway_;
  auto api = ref().read(notificationsApiProvider);
  auto analytics = ref().read(analyticsProvider);
  std::optional<QString> token = registeredToken_;
  // Without a registration from this build the gateway may still have a token. If it cannot supply
  // one, only the back-end step is skipped.
  if (!token) {
    try {
      token = co_await gateway->token();
    } catch (...) {
      token.reset();
    }
    if (!alive) co_return;
  }
  // Cleared before the request, so the state reads as not registered even if the request fails.
  registeredToken_.reset();
  auto next = state();
  next.registered = false;
  setState(next);
  // From here on only locals are used, so the remaining steps do not depend on the controller
  // still existing.
  if (token) {
    try {
      // The wait is limited and a failure only logged, so an unreachable back-end does not keep
      // the later steps from running.
      co_await withTimeout(api->unregisterDevice(*token), Duration(4000));
    } catch (...) {
      debugLog(QStringLiteral("[push] unregister failed: ") + errorText(std::current_exception()));
    }
  }
  {
    QCoro::Task<> forget = analytics->forgetPushToken();
    co_await std::move(forget);
  }
  try {
    co_await withTimeout(gateway->deleteToken(), Duration(4000));
  } catch (...) {
    debugLog(QStringLiteral("[push] delete token failed: ") + errorText(std::current_exception()));
  }
}

// Sends only changes: an empty lastPresence_ differs from both values, so the first report of a
// build goes out. The value is noted before sending, which also drops repeats while a request is
// under way.
void PushController::reportPresence(bool foreground) {
  if (lastPresence_ == foreground) return;
  if (!uid_) return;
  lastPresence_ = foreground;
  fireAndLog(sendPresence(ref().read(notificationsApiProvider), foreground, generation_),
             QStringLiteral("[push] presence failed"));
}

// The API and generation come in as arguments, fixed at the time of the report, so a later rebuild
// does not alter what this request belongs to.
QCoro::Task<> PushController::sendPresence(std::shared_ptr<NotificationsApi> api, bool foreground, quint64 generation) {
  auto alive = lifetime().guard();
  try {
    co_await api->reportPresence(foreground, kPlatform);
  } catch (...) {
    if (!alive) co_return;
    // Sent again on the next change or resume, even when it repeats this state.
    if (generation == generation_ && lastPresence_ == foreground) lastPresence_.reset();
    debugLog(QStringLiteral("[push] presence failed: ") + errorText(std::current_exception()));
  }
}

// Reloads the account's access when a push says it changed. If that alters the admission, the
// watch in build() rebuilds the controller.
void PushController::accessNews(const PushMessage& message) {
  if (message.kind() != PushKind::access) return;
  fireAndLog(ref().read(accountAccessProvider.notifier())->refresh(), QStringLiteral("[push] access refresh"));
}

// Access news is handled first because it has to take effect even when the message is not shown.
void PushController::onForeground(const PushMessage& message) {
  accessNews(message);
  if (isOnScreen(message)) return;
  fireAndLog(gateway_->show(message), QStringLiteral("[push] could not show"));
}

// Handles a tapped push: reports what brought the user, tells analytics where that applies, then
// navigates. The first two run in the background, so neither delays the navigation.
void PushController::open(const PushMessage& message) {
  accessNews(message);
  if (uid_) {
    // Sent even when the last report already was foreground: it names the push that brought the user.
    lastPresence_ = true;
    // Passes on the raw text rather than kind(), so a value the app does not know still reaches
    // the back-end instead of becoming `other`.
    const auto kind = message.data.find("kind");
    std::optional<QString> pushKind;
    if (kind != message.data.end() && kind->is_string()) pushKind = QString::fromStdString(kind->get<std::string>());
    fireAndLog(
        ref().read(notificationsApiProvider)->reportPresence(true, kPlatform, QStringLiteral("notification"), pushKind),
        QStringLiteral("[push] open source failed"));
  }
  if (message.tracked && message.fromPostHog()) {
    fireAndLog(ref().read(analyticsProvider)->pushOpened(message.title, message.body, message.data),
               QStringLiteral("[push] push opened"));
  }
  const PushRoutes routes = ref().read(pushRoutesProvider);
  const std::optional<QString> location = pushLocation(message.data, routes);
  if (!location || !routes.go) return;
  // Going to a location can throw, for instance before the router is ready. The push then opens
  // nothing and the failure is logged.
  try {
    routes.go(ref().container(), *location);
  } catch (...) {
    debugLog(QStringLiteral("[push] could not open ") + *location + QStringLiteral(": ") +
             errorText(std::current_exception()));
  }
}

// Compares the conversation first and locations second. When in doubt, such as with no location or
// no router, the answer is false and the message is shown.
bool PushController::isOnScreen(const PushMessage& message) {
  const std::optional<QString> id = message.conversationId();
  if (id && id == ref().read(openConversationIdProvider)) return true;
  const PushRoutes routes = ref().read(pushRoutesProvider);
  const std::optional<QString> location = pushLocation(message.data, routes);
  if (!location || !routes.currentLocation) return false;
  try {
    const QUrl current(routes.currentLocation(ref().container()));
    const QUrl target(*location);
    if (!current.isValid() || !target.isValid()) return false;
    // Only paths count: "/c/abc?at=start" and "/c/abc" are the same place here.
    return current.path() == target.path();
  } catch (...) {
    return false;
  }
}

// With these empty defaults pushLocation finds nothing and open() does not navigate, until
// start-up overrides the provider.
const Provider<PushRoutes> pushRoutesProvider =
    Provider<PushRoutes>("pushRoutesProvider", [](Ref&) { return PushRoutes{}; });

const NotifierProvider<PushController> pushControllerProvider =
    NotifierProvider<PushController>("pushControllerProvider");

}  // namespace vemba
