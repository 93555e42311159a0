/*
 * Holds the signed-in user's notification preferences and applies changes to them before the
 * server has answered. Changes under way sit in pending_, one per toggle, and are laid over each
 * server answer that arrives, so an older answer does not flip a switch back.
 */
#include "features/notifications/presentation/notification_prefs_provider.h"

#include "features/auth/domain/auth_providers.h"

namespace vemba {

QCoro::Task<NotificationPrefs> NotificationPrefsNotifier::build() {
  // The id itself is not used; watching it makes a change of user build again.
  ref().watch(currentUidProvider);
  // Changes made under the previous build must not be laid over the new answer.
  pending_.clear();
  std::shared_ptr<NotificationPrefsApi> api = ref().watch(notificationPrefsApiProvider);
  co_return co_await api->prefs();
}

NotificationPrefs NotificationPrefsNotifier::current() const {
  if (hasState() && state().hasValue()) return *state().value();
  return NotificationPrefs();
}

NotificationPrefs NotificationPrefsNotifier::withPending(NotificationPrefs prefs) const {
  for (const auto& [toggle, change] : pending_) prefs = prefs.withToggle(toggle, change.value);
  return prefs;
}

QCoro::Task<> NotificationPrefsNotifier::refresh() {
  // Taken before the request, so that the result can be tied to the build it was asked for.
  auto build = buildGuard();
  std::shared_ptr<NotificationPrefsApi> api = ref().read(notificationPrefsApiProvider);
  try {
    NotificationPrefs fresh = co_await api->prefs();
    setState(AsyncValue<NotificationPrefs>::data(withPending(fresh)), build);
  } catch (...) {
    setState(AsyncValue<NotificationPrefs>::error(std::current_exception()), build);
  }
}

QCoro::Task<> NotificationPrefsNotifier::set(NotificationToggle toggle, bool value) {
  auto build = buildGuard();
  // Read before the state changes below, since it is what a failure goes back to.
  const bool before = current().value(toggle);
  // The number tells apart two quick changes of one toggle. Done turned off as 1 and on again as 2
  // leaves 2 in pending_, so the answer to 1 finds it is not the latest.
  const quint64 id = ++nextId_;
  pending_[toggle] = Pending{id, value};
  setState(AsyncValue<NotificationPrefs>::data(current().withToggle(toggle, value)));
  std::shared_ptr<NotificationPrefsApi> api = ref().read(notificationPrefsApiProvider);
  const auto mine = [this, toggle, id] {
    auto it = pending_.find(toggle);
    return it != pending_.end() && it->second.id == id;
  };
  std::exception_ptr failure;
  NotificationPrefs reply;
  try {
    reply = co_await api->setToggle(toggle, value);
  } catch (...) {
    failure = std::current_exception();
  }
  // The build this change belonged to is over: pending_ and the state are left alone, but the
  // caller still hears of a failure.
  if (!build) {
    if (failure) std::rethrow_exception(failure);
    co_return;
  }
  // A later change of the same toggle owns it now: this answer no longer decides its position.
  const bool latest = mine();
  // Must come before withPending below, or this finished change would be laid over the server's
  // own answer.
  if (latest) pending_.erase(toggle);
  if (failure) {
    // Only this toggle goes back; the others keep what the server or the user gave them since.
    if (latest) setState(AsyncValue<NotificationPrefs>::data(current().withToggle(toggle, before)));
    std::rethrow_exception(failure);
  }
  setState(AsyncValue<NotificationPrefs>::data(withPending(reply)));
}

const NotifierProvider<NotificationPrefsNotifier> notificationPrefsProvider =
    NotifierProvider<NotificationPrefsNotifier>("notificationPrefsProvider");

}  // namespace vemba
