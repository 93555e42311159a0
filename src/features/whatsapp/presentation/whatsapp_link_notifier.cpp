/*
 * Keeps the linked account's state and turns the service's answers into it. pair, refresh,
 * saveChats and unlink fetch their providers before the first co_await, since the notifier may be
 * rebuilt or gone when the answer comes, and check a guard before they touch its state afterwards.
 * refresh is the step that notices a changed status and makes the connected apps load again. The
 * providers at the end depend on the same user and service API, directly or through one another,
 * so nothing loaded for one user is handed to the next.
 */
#include "features/whatsapp/presentation/whatsapp_link_notifier.h"

#include <QSet>

#include "core/analytics/analytics_provider.h"
#include "core/analytics/track_product_event.h"
#include "core/async/clock.h"
#include "core/container/state_error.h"
#include "core/utils/debug_log.h"
#include "core/utils/error_text.h"
#include "features/apps/presentation/apps_notifier.h"
#include "features/auth/domain/auth_providers.h"
#include "features/foryou/presentation/foryou_notifier.h"
#include "features/whatsapp/data/wa_chat_cache.h"
#include "features/whatsapp/data/whatsapp_link_api.h"

namespace vemba {

namespace {

using LinkValue = AsyncValue<WhatsAppLink>;

// Watches the user id instead of reading it, so whatever calls this is worked out again when the
// user changes.
void requireUser(Ref& ref) {
  if (!ref.watch(currentUidProvider)) throw StateError(QStringLiteral("No one is signed in."));
}

bool whatsAppConnected(const QList<ConnectedApp>& apps) {
  for (const ConnectedApp& app : apps)
    if (app.slug == u"whatsapp" && app.connected) return true;
  return false;
}

}  // namespace

QCoro::Task<WhatsAppLink> WhatsAppLinkNotifier::build() {
  // Comes first, so that without a user the build ends in an error and no request is made.
  requireUser(ref());
  auto api = ref().watch(whatsAppLinkApiProvider);
  // The pairing start belongs to this user's link.
  pairingStart_.reset();
  co_return co_await api->status();
}

QCoro::Task<WaPairCode> WhatsAppLinkNotifier::pair(QString phone) {
  auto api = ref().read(whatsAppLinkApiProvider);
  auto analytics = ref().read(analyticsProvider);
  const auto alive = buildGuard();
  // Taken before the request, so the measured time to link includes the wait for the code.
  const QDateTime started = Clock::current().now();
  WaPairCode code = co_await api->pair(phone);
  track(*analytics, QStringLiteral("whatsapp_pair_started"), Json::object());
  // After a rebuild the caller still gets its code, but the new build's state and start time are
  // left alone.
  if (!alive) co_return code;
  pairingStart_ = started;
  setState(LinkValue::data(WhatsAppLink::pairing(code.phone)));
  co_return code;
}

QCoro::Task<> WhatsAppLinkNotifier::refresh() {
  if (refreshing_) co_return;
  refreshing_ = true;
  auto api = ref().read(whatsAppLinkApiProvider);
  auto analytics = ref().read(analyticsProvider);
  const auto build = buildGuard();
  // Two guards for two questions: life tells whether this object still exists, build whether the
  // answer still belongs to the current build.
  const auto life = lifetime().guard();
  std::optional<WhatsAppLink> read;
  std::exception_ptr failure;
  try {
    read = co_await api->status();
  } catch (...) {
    failure = std::current_exception();
  }
  // Gone: nothing of it may be touched.
  if (!life) co_return;
  // Reset before the build check: after a rebuild the object lives on, and a flag left true would
  // turn away later refreshes.
  refreshing_ = false;
  // Another user's link is loading meanwhile: this answer is not theirs.
  if (!build) co_return;
  const std::optional<WhatsAppLink> held = hasState() ? state().value() : std::nullopt;
  if (failure && held) co_return;
  // Pairing, then connected: the apps reload and the linked event is sent. Nothing held, then
  // connected: the apps reload, but no event, as no change was witnessed. Nothing held and a
  // failed read: both are empty, so neither happens.
  const std::optional<WaLinkStatus> before = held ? std::optional(held->status) : std::nullopt;
  const std::optional<WaLinkStatus> after = read ? std::optional(read->status) : std::nullopt;
  setState(read ? LinkValue::data(*read) : LinkValue::error(failure));
  if (before != after) ref().invalidate(appsProvider);
  if (before && after == WaLinkStatus::connected && before != after)
    track(*analytics, QStringLiteral("whatsapp_linked"), connectTiming(true, Clock::current().now(), pairingStart_));
}

// What the service kept counts, not what was picked: with 5 picked and 4 kept, the cache marks 4
// and the result is 4. The cache is marked even if the notifier is gone; only the refresh needs it
// alive.
QCoro::Task<int> WhatsAppLinkNotifier::saveChats(QStringList chatKeys) {
  auto api = ref().read(whatsAppLinkApiProvider);
  auto analytics = ref().read(analyticsProvider);
  auto cache = ref().read(waChatCacheProvider);
  const auto life = lifetime().guard();
  const QList<WaChat> kept = co_await api->saveChats(chatKeys);
  track(*analytics, QStringLiteral("whatsapp_chats_saved"),
        Json{{"picked", chatKeys.size()}, {"kept", kept.size()}});
  const QStringList keys = chatKeysOf(kept);
  cache->markSelected(QSet<QString>(keys.begin(), keys.end()));
  if (life) co_await refresh();
  co_return int(kept.size());
}

QCoro::Task<> WhatsAppLinkNotifier::unlink() {
  auto api = ref().read(whatsAppLinkApiProvider);
  auto analytics = ref().read(analyticsProvider);
  auto cache = ref().read(waChatCacheProvider);
  const auto build = buildGuard();
  co_await api->unlink();
  track(*analytics, QStringLiteral("whatsapp_unlinked"), Json::object());
  // The link is gone on the service: a store that fails to forget the pages does not undo that.
  try {
    co_await cache->clear();
  } catch (...) {
    debugLog(QStringLiteral("[whatsapp] chat cache clear: ") + errorText(std::current_exception()));
  }
  // The cache is cleared whichever build is current, but a link loaded meanwhile must not be
  // overwritten with the unlinked state.
  if (!build) co_return;
  ref().invalidate(waAvatarProvider);
  ref().invalidate(appsProvider);
  setState(LinkValue::data(WhatsAppLink::afterUnlink()));
}

const NotifierProvider<WhatsAppLinkNotifier> whatsAppLinkProvider =
    NotifierProvider<WhatsAppLinkNotifier>("whatsAppLinkProvider").autoDispose();

const FamilyOf<AsyncProvider<std::optional<QByteArray>>, QString> waAvatarProvider =
    AsyncProvider<std::optional<QByteArray>>::family<QString>(
        "waAvatarProvider", [](Ref& ref, const QString& chatKey) -> QCoro::Task<std::optional<QByteArray>> {
          requireUser(ref);
          auto api = ref.watch(whatsAppLinkApiProvider);
          co_return co_await api->avatar(chatKey);
        });

const AsyncProvider<QList<WaChat>> waNewChatsProvider =
    AsyncProvider<QList<WaChat>>("waNewChatsProvider", [](Ref& ref) -> QCoro::Task<QList<WaChat>> {
      requireUser(ref);
      auto api = ref.watch(whatsAppLinkApiProvider);
      co_return co_await api->newChats();
    }).autoDispose();

const Provider<std::shared_ptr<SingleFlight<WhatsAppLink>>> waStatusReadsProvider =
    Provider<std::shared_ptr<SingleFlight<WhatsAppLink>>>("waStatusReadsProvider", [](Ref& ref) {
      // Both values are watched only for their changes: another user or API gets a new
      // SingleFlight, so no one joins a read begun for someone else.
      ref.watch(currentUidProvider);
      ref.watch(whatsAppLinkApiProvider);
      return std::make_shared<SingleFlight<WhatsAppLink>>();
    });

const AsyncProvider<std::optional<WhatsAppLink>> waPillsProvider = AsyncProvider<std::optional<WhatsAppLink>>(
    "waPillsProvider", [](Ref& ref) -> QCoro::Task<std::optional<WhatsAppLink>> {
      ref.watch(forYouProvider);
      const AsyncValue<QList<ConnectedApp>> apps = ref.watch(appsProvider);
      // While the apps are loading, or without WhatsApp among the connected ones, the answer is
      // none and no status read is made.
      if (!apps.hasValue() || !whatsAppConnected(*apps.value())) co_return std::nullopt;
      auto reads = ref.watch(waStatusReadsProvider);
      auto api = ref.watch(whatsAppLinkApiProvider);
      // Not tied to this build: a recomputation soon after joins the same read.
      QCoro::Task<WhatsAppLink> reading = reads->run([api] { return api->status(); });
      const WhatsAppLink link = co_await std::move(reading);
      // The apps list and the link are read separately and can disagree for a while; the pills
      // need both to say connected.
      if (link.status != WaLinkStatus::connected) co_return std::nullopt;
      co_return link;
    });

}  // namespace vemba
