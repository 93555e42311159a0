/*
 * Builds the analytics properties that describe what the signed-in user has connected. The
 * notifier watches the uid, the account's access state and the apps list, reduces the list to
 * slugs and an account count, and passes both to connectedProfile, which writes the keys. An
 * unknown group leaves its keys out, so absent means unknown while zero or an empty list is a real
 * answer.
 */
#include "app/connected_profile.h"

#include <algorithm>

#include "features/apps/presentation/apps_notifier.h"
#include "features/auth/presentation/account_access_provider.h"

namespace vemba {
namespace {

// Sorting the by-value copy leaves the caller's list alone and lets two profiles with the same
// apps compare equal whatever order they arrived in. Capitals sort before small letters: "Zoom"
// precedes "apple".
Json sortedList(QStringList items) {
  // Plain character-code order, as QString's operator< compares.
  std::sort(items.begin(), items.end());
  Json out = Json::array();
  for (const QString& s : items) out.push_back(s.toStdString());
  return out;
}

}  // namespace

Json connectedProfile(std::optional<int> connectedAccountsCount, std::optional<QStringList> connectedAppSlugs,
                      std::optional<QStringList> signedInAppIds, std::optional<bool> callAssistantSetUp,
                      std::optional<int> trustedPeopleCount, std::optional<int> trustedPlacesCount) {
  Json out = Json::object();
  if (connectedAppSlugs) {
    out["connected_apps"] = sortedList(*connectedAppSlugs);
    out["connected_apps_count"] = connectedAppSlugs->size();
    // Without an account count, each app counts as one account. The count is ignored when the
    // slugs are unknown.
    out["connected_accounts_count"] = connectedAccountsCount.value_or(static_cast<int>(connectedAppSlugs->size()));
  }
  if (signedInAppIds) {
    out["signed_in_apps"] = sortedList(*signedInAppIds);
    out["signed_in_apps_count"] = signedInAppIds->size();
  }
  // A total from one known group would look complete, so both are required. It adds apps, not
  // accounts.
  if (connectedAppSlugs && signedInAppIds)
    out["all_connected_count"] = connectedAppSlugs->size() + signedInAppIds->size();
  if (trustedPeopleCount) out["trusted_people_count"] = *trustedPeopleCount;
  if (trustedPlacesCount) out["trusted_places_count"] = *trustedPlacesCount;
  if (callAssistantSetUp) out["call_assistant_set_up"] = *callAssistantSetUp;
  return out;
}

std::optional<ConnectedProfile> ConnectedProfileNotifier::build() {
  const std::optional<QString> uid = ref().watch(currentUidProvider);
  if (!uid) return std::nullopt;
  // A list that is loading counts as unknown; a failed reload keeps the list it had. Nothing is asked
  // for before the account is known to be admitted.
  std::optional<QStringList> appSlugs;
  std::optional<int> accounts;
  const bool admitted = ref().watch(accountAccessProvider.select([](const AsyncValue<AccountAccess>& access) {
    return access.isData() && access.value()->state == AccessState::active;
  }));
  const AsyncValue<QList<ConnectedApp>> apps = admitted ? ref().watch(appsProvider) : AsyncValue<QList<ConnectedApp>>();
  // The pointer refers to the value held by `apps`, which must therefore stay a named local until
  // the loop ends.
  if (const QList<ConnectedApp>* known = knownProfileValue(apps); known && !apps.isLoading()) {
    appSlugs = QStringList();
    accounts = 0;
    // For example, one connected app with two accounts, one connected without listed accounts and
    // one not connected give 2 slugs and 3 accounts.
    for (const ConnectedApp& app : *known) {
      if (!app.connected) continue;
      appSlugs->append(app.slug);
      *accounts += app.accounts.isEmpty() ? 1 : int(app.accounts.size());
    }
  }
  // Only the apps group is passed, so no other keys appear.
  return ConnectedProfile{*uid, connectedProfile(accounts, appSlugs, std::nullopt, std::nullopt, std::nullopt, std::nullopt)};
}

const NotifierProvider<ConnectedProfileNotifier> connectedProfileProvider =
    NotifierProvider<ConnectedProfileNotifier>("connectedProfileProvider");

}  // namespace vemba
