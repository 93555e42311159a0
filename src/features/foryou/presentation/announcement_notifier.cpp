/*
 * Keeps one announcement in step with the server. build loads it for the signed-in user, and
 * refresh loads it again when the app resumes. A tap changes the state first, is then reported in
 * the background, and is undone if the report fails. A refresh or a report can finish after a
 * rebuild, so both take guards before waiting and leave the state alone once those have lapsed.
 */
#include "features/foryou/presentation/announcement_notifier.h"

#include "core/async/fire_and_log.h"
#include "core/network/connection_supervisor.h"
#include "core/utils/debug_log.h"
#include "core/utils/error_text.h"

namespace vemba {

QCoro::Task<std::optional<Announcement>> AnnouncementNotifier::build() {
  const std::optional<QString> uid = ref().watch(currentUidProvider);
  if (!uid) co_return std::nullopt;
  try {
    if (auto lifecycle = ref().read(appLifecycleProvider)) {
      auto resumes = std::make_shared<Broadcast<AppLifecycleState>::Subscription>(
          lifecycle->changes().listen([this](const AppLifecycleState& state) {
            if (state == AppLifecycleState::resumed) fireAndLog(refresh(), QStringLiteral("announcement"));
          }));
      // Without this, a rebuilt notifier would keep its old subscription and refresh more than
      // once per resume.
      ref().onDispose([resumes] { resumes->cancel(); });
    }
  } catch (const std::exception&) {
    // Without lifecycle events it is read once per user.
  }
  co_return co_await read(std::nullopt);
}

QCoro::Task<std::optional<Announcement>> AnnouncementNotifier::read(Value fallback) {
  auto api = ref().read(announcementApiProvider);
  try {
    co_return co_await api->live();
  } catch (...) {
    debugLog(QStringLiteral("announcement: ") + errorText(std::current_exception()));
  }
  co_return fallback;
}

QCoro::Task<> AnnouncementNotifier::refresh() {
  auto build = buildGuard();
  Value fresh = co_await read(current());
  if (!build) co_return;
  // Read again after the wait, because a tap may have come meanwhile: the same id keeps its tapped
  // mark, while a new id shows the server's own.
  const Value shown = current();
  if (fresh && shown && fresh->id == shown->id && shown->tapped) fresh = fresh->copyWith(true);
  if (fresh != shown) setState(AsyncValue<Value>::data(fresh));
}

void AnnouncementNotifier::tapped() {
  const Value shown = current();
  if (!shown || shown->tapped) return;
  setState(AsyncValue<Value>::data(shown->copyWith(true)));
  fireAndLog(report(ref().read(announcementApiProvider), lifetime().guard(), buildGuard(), this, *shown),
             QStringLiteral("announcement tap"));
}

QCoro::Task<> AnnouncementNotifier::report(std::shared_ptr<AnnouncementApi> api, Lifetime::Guard alive,
                                           Lifetime::Guard build, AnnouncementNotifier* self, Announcement before) {
  try {
    co_await api->tapped(before.id);
  } catch (...) {
    debugLog(QStringLiteral("announcement tap: ") + errorText(std::current_exception()));
    // `self` may be gone by now, so it is used only while both guards hold, and the tap is undone
    // only if the same announcement is still shown.
    if (!alive || !build) co_return;
    const Value now = self->current();
    if (now && now->id == before.id) self->setState(AsyncValue<Value>::data(before));
  }
}

const NotifierProvider<AnnouncementNotifier> announcementProvider =
    NotifierProvider<AnnouncementNotifier>("announcementProvider");

}  // namespace vemba
