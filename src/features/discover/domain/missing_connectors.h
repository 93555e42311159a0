#pragma once

#include <QList>
#include <QStringList>

#include <optional>

#include "features/apps/domain/connected_app.h"

namespace vemba {

// The display names of the catalogue apps an idea works best with that the server lists as not
// connected; nothing while the app list is unknown.
QStringList missingConnectorNames(const QStringList& connectors, const std::optional<QList<ConnectedApp>>& apps);

}  // namespace vemba
