/*
 * Looks up each connector id in the catalogue and its toolkit among the server's apps, and names
 * those found there but not connected.
 */
#include "features/discover/domain/missing_connectors.h"

#include <QHash>

#include "features/apps/domain/catalog.h"

namespace vemba {

QStringList missingConnectorNames(const QStringList& connectors, const std::optional<QList<ConnectedApp>>& apps) {
  QStringList out;
  if (!apps) return out;
  QHash<QString, const ConnectedApp*> bySlug;
  // The map points into *apps, which stays unchanged here; the first app with a slug counts.
  for (const ConnectedApp& app : *apps)
    if (!bySlug.contains(app.slug)) bySlug.insert(app.slug, &app);
  for (const QString& id : connectors) {
    const std::optional<CatalogApp> entry = catalogEntryById(id);
    if (!entry || !entry->toolkit) continue;
    const ConnectedApp* app = bySlug.value(*entry->toolkit);
    if (app && !app->connected) out.append(entry->name);
  }
  return out;
}

}  // namespace vemba
