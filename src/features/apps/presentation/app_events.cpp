/*
 * Passes live app and account changes to the notifiers of the two lists, and after a resync starts
 * their reloads without waiting for them.
 */
#include "features/apps/presentation/app_events.h"

#include "core/async/fire_and_log.h"
#include "features/apps/presentation/apps_notifier.h"

namespace vemba {

void applyAppUpdated(Container& container, const Json& data) {
  if (!container.exists(appsProvider)) return;
  // Parsed before the notifier is read, so a record without a slug changes nothing.
  ConnectedApp app = ConnectedApp::fromJson(data);
  if (app.slug.isEmpty()) return;
  container.read(appsProvider.notifier())->upsert(app);
}

void applyAccountsUpdated(Container& container, const QList<Json>& items) {
  if (!container.exists(accountsProvider)) return;
  // The event carries the full list, so it replaces what is held, while a single app record above
  // is upserted.
  container.read(accountsProvider.notifier())->replaceAll(Account::listOf(items));
}

void refreshAppsAfterResync(Container& container) {
  if (container.exists(appsProvider))
    fireAndLog(container.read(appsProvider.notifier())->refresh(), QStringLiteral("[apps] apps refresh"));
}

void refreshAccountsAfterResync(Container& container) {
  if (container.exists(accountsProvider))
    fireAndLog(container.read(accountsProvider.notifier())->refresh(), QStringLiteral("[apps] accounts refresh"));
}

}  // namespace vemba
