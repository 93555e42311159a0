#pragma once

#include <QString>
#include <QWidget>

#include "core/container/container.h"
#include "features/apps/domain/home_shortcuts.h"

namespace vemba {

class Router;

// A home shortcut's tap: reported first (once per rotation), then its flow opened. A site's sign-in
// sheet opens over `context`; pages go through `router` (none: the tap opens no page).
void openHomeShortcut(QWidget* context, Router* router, Container& container, const HomeShortcuts& shown,
                      const QString& id);

}  // namespace vemba
