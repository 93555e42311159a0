#include "features/invites/data/pending_invite.h"

namespace vemba {

std::optional<QString> PendingInvite::pending(const std::shared_ptr<PreferenceStore>& store) {
  return store ? store->getString(pendingKey) : std::nullopt;
}

std::optional<QString> PendingInvite::refused(const std::shared_ptr<PreferenceStore>& store) {
  return store ? store->getString(refusedKey) : std::nullopt;
}

QCoro::Task<> PendingInvite::save(std::shared_ptr<PreferenceStore> store, QString code) {
  if (!store) co_return;
  co_await store->setString(pendingKey, code);
  co_await store->remove(refusedKey);
}

QCoro::Task<> PendingInvite::clear(std::shared_ptr<PreferenceStore> store) {
  if (!store) co_return;
  co_await store->remove(pendingKey);
  co_await store->remove(refusedKey);
}

QCoro::Task<> PendingInvite::markRefused(std::shared_ptr<PreferenceStore> store, QString code) {
  if (!store) co_return;
  co_await store->remove(pendingKey);
  co_await store->setString(refusedKey, code);
}

}  // namespace vemba
