/*
 * Clears what one account leaves on this machine when another takes its place. The janitor
 * provider starts a hand-over for the current uid. The hand-over compares it with the uid recorded
 * under `lastAccountKey`, forgets the recorded user when they differ, and gives that uid back so
 * that the frame cache kept under it is emptied too.
 */
#include "features/auth/data/account_data.h"

#include "core/async/fire_and_log.h"
#include "core/platform/shared_preferences_provider.h"
#include "core/utils/debug_log.h"
#include "features/auth/domain/auth_providers.h"
#include "features/auth/presentation/account_access_provider.h"
#include "features/browser/data/frame_stores.h"
#include "features/media/data/media_files.h"

namespace vemba {

// Logs a failure and goes no further with it, so callers that remove several keys in a row carry
// on with the next one.
QCoro::Task<> AccountData::removeKey(QString key) {
  auto store = store_;
  try {
    co_await store->remove(key);
  } catch (...) {
    debugLog(QStringLiteral("[auth] could not remove ") + key + QStringLiteral(": ") +
             errorText(std::current_exception()));
  }
}

QCoro::Task<> AccountData::removePrefix(QString prefix) {
  auto store = store_;
  for (const QString& key : store->keys())
    if (key.startsWith(prefix)) co_await removeKey(key);
}

QCoro::Task<> AccountData::forget(QString uid, bool deleted) {
  auto store = store_;
  // The documents and attachments opened from messages and mail.
  if (!downloads_.isEmpty()) MediaFiles::empty(downloads_);
  // Checked after the folder is emptied, so the opened documents go even when there is no store.
  if (!store) co_return;
  // All users' caches.
  co_await removePrefix(QStringLiteral("vemba.foryou."));
  co_await removePrefix(QStringLiteral("vemba.delivering."));
  co_await removePrefix(QStringLiteral("vemba.wa.chats."));
  // This user's.
  co_await removeKey(AccountAccessNotifier::storageKey(uid));
  co_await removeKey(QStringLiteral("vemba.import.draft.") + uid);
  // Whether forwarding is on is the phone's state as this user last confirmed it: it leaves with them.
  co_await removeKey(QStringLiteral("vemba.forwardingOn.") + uid);
  // A plain change of user stops here: the onboarding, consent and shortcut entries stay for the
  // same uid's return and go only with a deleted account.
  if (!deleted) co_return;
  co_await removeKey(QStringLiteral("vemba.onboarded.") + uid);
  co_await removeKey(QStringLiteral("vemba.dictation.aiConsent.") + uid);
  co_await removeKey(QStringLiteral("vemba.home.shortcuts.") + uid);
}

// With `a` recorded and `b` signing in, `b` is stored, then `a` is forgotten and returned. With
// `a` again, or with nothing recorded, nothing is forgotten.
QCoro::Task<std::optional<QString>> AccountData::handOver(std::optional<QString> uid) {
  auto store = store_;
  if (!store) co_return std::nullopt;
  const std::optional<QString> recorded = store->getString(lastAccountKey);
  if (!uid)
    co_await store->remove(lastAccountKey);
  else if (uid != recorded)
    co_await store->setString(lastAccountKey, *uid);
  if (!recorded || recorded == uid) co_return std::nullopt;
  co_await forget(*recorded);
  co_return recorded;
}

const Provider<std::shared_ptr<AccountData>> accountDataProvider("accountDataProvider", [](Ref& ref) {
  return std::make_shared<AccountData>(ref.watch(sharedPreferencesProvider), MediaFiles::defaultFolder());
});

namespace {

// Takes its arguments by value, so the coroutine itself owns both objects while it runs on after
// the provider has returned.
QCoro::Task<> handOverAndEmpty(std::shared_ptr<AccountData> data, std::shared_ptr<FrameStores> frames,
                               std::optional<QString> uid) {
  const std::optional<QString> previous = co_await data->handOver(uid);
  if (previous) co_await frames->empty(VembaFrameCacheManager::keyFor(previous));
}

}  // namespace

const Provider<void> accountJanitorProvider("accountJanitorProvider", [](Ref& ref) {
  const std::optional<QString> uid = ref.watch(currentUidProvider);
  fireAndLog(handOverAndEmpty(ref.watch(accountDataProvider), ref.watch(frameStoresProvider), uid),
             QStringLiteral("[auth] account hand-over failed"));
});

}  // namespace vemba
