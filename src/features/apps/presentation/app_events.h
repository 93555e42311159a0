#pragma once

#include <QList>

#include "core/container/container.h"
#include "core/utils/json.h"

namespace vemba {

// Live events of the apps feature. Each touches only an entry that already exists: a list not yet
// created loads fresh when first watched.

// "app.updated": one app record; a record without a slug is skipped.
void applyAppUpdated(Container& container, const Json& data);
// "accounts.updated": the whole account list.
void applyAccountsUpdated(Container& container, const QList<Json>& items);
// After a resync: both lists load again.
void refreshAppsAfterResync(Container& container);
void refreshAccountsAfterResync(Container& container);

}  // namespace vemba
